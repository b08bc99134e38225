#!/usr/bin/python3
"""A local sign-in service for the sign-in tests and the demo, on authlib.

Serves over HTTPS (--cert/--key, a throwaway CA's certificate) on
127.0.0.1 with a port chosen by the system, and prints "PORT PID" on its
first output line. One public client (--client-id, no secret) and one user
(--mailbox) who agrees at once, unless the test says otherwise.

  GET  /authorize     the code grant with PKCE (S256 required); answers
                      with a redirect to the client's loopback address, or
                      400 "Mismatching redirect URI" (see below)
  POST /token         authorization_code, refresh_token (rotated: each
                      refresh gives a new refresh token and voids the old),
                      device_code; with "openid" in the scope the answer
                      carries an ID token naming the account that signed in
  POST /devicecode    the device grant's first step (interval 1 s)
  POST /revoke        token=... (RFC 7009): voids that token's grant
  POST /introspect    token=...: {"active": bool, "mailbox": ...}; the mail
                      server asks this

Tokens are as long as real ones (access tokens of 2-3 KB).

Redirect URIs are checked as real services check them, against the
registration in force (POST /test/register mode=... uri=...):
  mode "loopback" (RFC 8252, the default, registered http://127.0.0.1):
      a registered IP literal (127.0.0.1, [::1]) matches on any port;
      any other host only exactly as registered;
  mode "microsoft" (registered http://localhost): a registered localhost or
      IP literal matches on any port; scheme, host and path exactly.
A path "/" and an empty path are the same. The token request's redirect_uri
must be the authorization request's.

Test controls (answers JSON):
  POST /test/deny     the next consents are refused (access_denied)
  POST /test/allow    consents are given again
  POST /test/account  email=...&preferred_username=...: the account that
                      signs in from now on (empty: the mailbox)
  POST /test/register mode=...&uri=...: the client's redirect registration
  POST /test/bare     refused refreshes answer 400 with an empty body
  POST /test/approve  user_code=...: approves a device sign-in
  POST /test/revoke   voids every refresh token (a changed password)
  POST /test/slowdown the next device-code poll answers slow_down
  POST /test/expire   the device codes given so far expire
  GET  /test/stats    counts of the grants served
  GET  /test/tokens   the access tokens issued, the refresh tokens in force
                      and those voided
  GET  /test/authorize the query of the last authorization request
"""
import base64
import argparse
import http.server
import json
import os
import secrets
import ssl
import sys
import threading
import time
import urllib.parse

from authlib.oauth2 import AuthorizationServer, OAuth2Request
from authlib.oauth2.rfc6749 import grants
from authlib.oauth2.rfc6749.models import ClientMixin, TokenMixin, AuthorizationCodeMixin
from authlib.oauth2.rfc6750 import BearerTokenGenerator
from authlib.oauth2.rfc7636 import CodeChallenge
from authlib.oauth2.rfc8628 import DeviceAuthorizationEndpoint, DeviceCodeGrant, DeviceCredentialDict

LOCK = threading.RLock()
STATE = {
    "deny": False,
    "slowdown": 0,
    "codes": {},          # code -> AuthCode
    "tokens": {},         # access token -> Token
    "refresh": {},        # refresh token -> Token
    "devices": {},        # device_code -> DeviceCredentialDict
    "grants": {},         # user_code -> (user, approved)
    "account": {},         # the ID token's names of whoever signs in; empty: the mailbox
    "registration": ("loopback", ["http://127.0.0.1"]),
    "bare": False,
    "authorize": "",
    "stats": {"authorization_code": 0, "refresh_token": 0, "device_code": 0, "device_polls": 0,
              "introspect": 0, "denied": 0, "revoke": 0, "redirect_refused": 0},
}
ARGS = None


class User:
    def __init__(self, mailbox, names=None):
        self.mailbox = mailbox
        self.names = names or {"email": mailbox}

    def get_user_id(self):
        return self.mailbox


class Client(ClientMixin):
    def __init__(self, client_id):
        self.client_id = client_id

    def get_client_id(self):
        return self.client_id

    def get_default_redirect_uri(self):
        return None

    def get_allowed_scope(self, scope):
        return scope

    def check_redirect_uri(self, redirect_uri):
        with LOCK:
            mode, registered = STATE["registration"]
        if any(redirect_matches(redirect_uri, uri, mode) for uri in registered):
            return True
        with LOCK:
            STATE["stats"]["redirect_refused"] += 1
        return False

    def check_client_secret(self, client_secret):
        return client_secret == ARGS.client_secret

    def check_endpoint_auth_method(self, method, endpoint):
        return method in ("none", "client_secret_post")

    def check_token_endpoint_auth_method(self, method):
        return method in ("none", "client_secret_post")

    def check_response_type(self, response_type):
        return response_type == "code"

    def check_grant_type(self, grant_type):
        return True


def redirect_matches(asked, registered, mode):
    """The registration rules of the module's description."""
    a, r = urllib.parse.urlsplit(asked), urllib.parse.urlsplit(registered)
    try:
        a_port, r_port = a.port, r.port
    except ValueError:
        return False
    any_port = r.hostname in ("127.0.0.1", "::1") or (mode == "microsoft" and r.hostname == "localhost")
    return (a.scheme == r.scheme and a.hostname == r.hostname and (a.path or "/") == (r.path or "/")
            and a.query == r.query and not a.fragment and (any_port or a_port == r_port))


def base64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def id_token(user):
    """A JWT as a token endpoint hands it over; its signature is not what is tested."""
    header = base64url(json.dumps({"alg": "RS256", "typ": "JWT"}).encode())
    claims = dict(user.names, iss=f"https://localhost:{ARGS.port_in_use}", aud=ARGS.client_id, sub=user.mailbox,
                  iat=int(time.time()), exp=int(time.time()) + 3600)
    return header + "." + base64url(json.dumps(claims).encode()) + "." + base64url(secrets.token_bytes(256))


def signing_user():
    with LOCK:
        names = dict(STATE["account"])
    if not names:
        return User(ARGS.mailbox)
    return User(names.get("email") or names.get("preferred_username") or ARGS.mailbox, names)


class AuthCode(AuthorizationCodeMixin):
    def __init__(self, code, request):
        self.code = code
        self.client_id = request.client_id
        self.redirect_uri = request.redirect_uri
        self.scope = request.scope
        self.user = request.user
        self.code_challenge = request.data.get("code_challenge")
        self.code_challenge_method = request.data.get("code_challenge_method")

    def get_redirect_uri(self):
        return self.redirect_uri

    def get_scope(self):
        return self.scope


class Token(TokenMixin):
    def __init__(self, data, client_id, user):
        self.data = data
        self.client_id = client_id
        self.user = user
        self.issued = time.time()
        self.revoked = False   # the whole grant withdrawn
        self.rotated = False   # its refresh token replaced by a newer one

    def check_client(self, client):
        return client.get_client_id() == self.client_id

    def get_scope(self):
        return self.data.get("scope", "")

    def get_expires_in(self):
        return self.data.get("expires_in", 3600)

    def is_expired(self):
        return False

    def is_revoked(self):
        return self.revoked


class CodeGrant(grants.AuthorizationCodeGrant):
    TOKEN_ENDPOINT_AUTH_METHODS = ["none", "client_secret_post"]

    def save_authorization_code(self, code, request):
        with LOCK:
            STATE["codes"][code] = AuthCode(code, request)

    def query_authorization_code(self, code, client):
        with LOCK:
            item = STATE["codes"].get(code)
        return item if item is not None and item.client_id == client.get_client_id() else None

    def delete_authorization_code(self, authorization_code):
        with LOCK:
            STATE["codes"].pop(authorization_code.code, None)

    def authenticate_user(self, authorization_code):
        return authorization_code.user


class RefreshGrant(grants.RefreshTokenGrant):
    TOKEN_ENDPOINT_AUTH_METHODS = ["none", "client_secret_post"]
    INCLUDE_NEW_REFRESH_TOKEN = True

    def authenticate_refresh_token(self, refresh_token):
        with LOCK:
            token = STATE["refresh"].get(refresh_token)
        return token if token is not None and not token.revoked and not token.rotated else None

    def authenticate_user(self, credential):
        return credential.user

    def revoke_old_credential(self, credential):
        # The old refresh token is void; access tokens given with it live on.
        with LOCK:
            credential.rotated = True


class DeviceGrant(DeviceCodeGrant):
    TOKEN_ENDPOINT_AUTH_METHODS = ["none", "client_secret_post"]

    def query_device_credential(self, device_code):
        with LOCK:
            STATE["stats"]["device_polls"] += 1
            return STATE["devices"].get(device_code)

    def query_user_grant(self, user_code):
        with LOCK:
            return STATE["grants"].get(user_code)

    def should_slow_down(self, credential):
        with LOCK:
            if STATE["slowdown"] > 0:
                STATE["slowdown"] -= 1
                return True
        return False


class DeviceEndpoint(DeviceAuthorizationEndpoint):
    CLIENT_AUTH_METHODS = ["none"]
    INTERVAL = 1

    def get_verification_uri(self):
        return f"https://localhost:{ARGS.port_in_use}/device"

    def save_device_credential(self, client_id, scope, data):
        data = dict(data, client_id=client_id, scope=scope)
        data["expires_at"] = int(time.time()) + int(data["expires_in"])
        with LOCK:
            STATE["devices"][data["device_code"]] = DeviceCredentialDict(data)


class Server(AuthorizationServer):
    def query_client(self, client_id):
        return Client(client_id) if client_id == ARGS.client_id else None

    def save_token(self, token, request):
        user = request.user or (request.credential.user if getattr(request.credential, "user", None) else None)
        if user is None:
            user = User(ARGS.mailbox)
        record = Token(dict(token), request.client.get_client_id(), user)
        if "openid" in str(token.get("scope", "")).split() and request.grant_type != "refresh_token":
            token["id_token"] = id_token(user)
        with LOCK:
            STATE["tokens"][token["access_token"]] = record
            if token.get("refresh_token"):
                STATE["refresh"][token["refresh_token"]] = record
            STATE["stats"][request.grant_type.rsplit(":", 1)[-1]] = \
                STATE["stats"].get(request.grant_type.rsplit(":", 1)[-1], 0) + 1

    def create_oauth2_request(self, request):
        if isinstance(request, OAuth2Request):
            return request
        return request.oauth2_request()

    def handle_response(self, status, body, headers):
        return status, body, headers

    def send_signal(self, name, *args, **kwargs):
        pass


SERVER = Server()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def oauth2_request(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length).decode() if length else ""
        body = dict(urllib.parse.parse_qsl(raw, keep_blank_values=True))
        self.form = body
        uri = f"https://localhost:{ARGS.port_in_use}{self.path}"
        return OAuth2Request(self.command, uri, body, dict(self.headers))

    def note(self, status, body):
        """With --wire, one line per exchange: secrets shortened, the ID token's claims shown."""
        if not ARGS.wire or self.path.startswith("/test/"):
            return
        secret = ("code", "code_verifier", "refresh_token", "access_token", "token", "device_code", "client_secret")
        shown = lambda k, v: (k, v[:6] + "..." if k in secret and len(v) > 8 else v)
        form = dict(shown(k, v) for k, v in getattr(self, "form", {}).items())
        answer = body if isinstance(body, dict) else {}
        claims = {}
        if "id_token" in answer:
            payload = answer["id_token"].split(".")[1]
            claims = json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))
        answer = dict(shown(k, str(v)) for k, v in answer.items() if k != "id_token")
        with LOCK, open(ARGS.wire, "a") as f:
            f.write(json.dumps({"request": f"{self.command} {self.path.split('?')[0]}", "form": form,
                                "status": status, "answer": answer, "id_token_claims": claims}) + "\n")

    def reply(self, status, body, headers=()):
        self.note(status, body)
        data = body if isinstance(body, (bytes, str)) else json.dumps(body)
        data = data.encode() if isinstance(data, str) else data
        self.send_response(status)
        names = set()
        for name, value in headers:
            self.send_header(name, value)
            names.add(name.lower())
        if "content-type" not in names and data:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/authorize":
            request = self.oauth2_request()
            with LOCK:
                deny = STATE["deny"]
                if deny:
                    STATE["stats"]["denied"] += 1
                STATE["authorize"] = urllib.parse.urlsplit(self.path).query
            self.reply(*SERVER.create_authorization_response(request, None if deny else signing_user()))
        elif path == "/test/authorize":
            with LOCK:
                self.reply(200, dict(urllib.parse.parse_qsl(STATE["authorize"])))
        elif path == "/test/stats":
            with LOCK:
                self.reply(200, dict(STATE["stats"]))
        elif path == "/test/tokens":
            with LOCK:
                self.reply(200, {"access": list(STATE["tokens"]),
                                 "refresh_active": [k for k, v in STATE["refresh"].items()
                                                    if not v.revoked and not v.rotated],
                                 "refresh_void": [k for k, v in STATE["refresh"].items() if v.revoked or v.rotated]})
        else:
            self.reply(404, {"error": "not_found"})

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        request = self.oauth2_request()
        if path == "/token":
            status, body, headers = SERVER.create_token_response(request)
            with LOCK:
                bare = STATE["bare"]
            if bare and status in (400, 401) and request.form.get("grant_type") == "refresh_token":
                body, headers = b"", []
            self.reply(status, body, headers)
        elif path == "/revoke":
            # RFC 7009: the answer is 200 whether or not the token was known.
            with LOCK:
                STATE["stats"]["revoke"] += 1
                value = request.form.get("token", "")
                record = STATE["refresh"].get(value) or STATE["tokens"].get(value)
                if record is not None and request.form.get("client_id") == record.client_id:
                    record.revoked = True
            self.reply(200, b"")
        elif path == "/devicecode":
            self.reply(*SERVER.create_endpoint_response("device_authorization", request))
        elif path == "/introspect":
            with LOCK:
                STATE["stats"]["introspect"] += 1
                token = STATE["tokens"].get(request.form.get("token", ""))
                active = token is not None and not token.revoked
                self.reply(200, {"active": active, "mailbox": token.user.mailbox if active else ""})
        elif path.startswith("/test/"):
            with LOCK:
                if path == "/test/deny":
                    STATE["deny"] = True
                elif path == "/test/allow":
                    STATE["deny"] = False
                elif path == "/test/slowdown":
                    STATE["slowdown"] += 1
                elif path == "/test/expire":
                    for device in STATE["devices"].values():
                        device["expires_at"] = 1
                elif path == "/test/account":
                    STATE["account"] = {k: v for k, v in request.form.items()
                                        if k in ("email", "preferred_username", "upn") and v}
                elif path == "/test/register":
                    STATE["registration"] = (request.form["mode"], [request.form["uri"]])
                elif path == "/test/bare":
                    STATE["bare"] = True
                elif path == "/test/approve":
                    STATE["grants"][request.form["user_code"]] = (signing_user(), True)
                elif path == "/test/refuse":
                    STATE["grants"][request.form["user_code"]] = (User(ARGS.mailbox), False)
                elif path == "/test/revoke":
                    for token in STATE["refresh"].values():
                        token.revoked = True
                    for token in STATE["tokens"].values():
                        token.revoked = True
                self.reply(200, {"ok": True})
        else:
            self.reply(404, {"error": "not_found"})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--client-id", default="tavzip-test")
    parser.add_argument("--client-secret", default="test-secret")
    parser.add_argument("--mailbox", default="office@school.example")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--wire", default="", help="a file for one line per exchange, secrets shortened")
    ARGS = parser.parse_args()
    SERVER.register_token_generator("default", BearerTokenGenerator(
        lambda client, grant_type, user, scope: secrets.token_urlsafe(1800),
        lambda client, grant_type, user, scope: secrets.token_urlsafe(900)))
    SERVER.register_grant(CodeGrant, [CodeChallenge(required=True)])
    SERVER.register_grant(RefreshGrant)
    SERVER.register_grant(DeviceGrant)
    SERVER.register_endpoint(DeviceEndpoint)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", ARGS.port), Handler)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(ARGS.cert, ARGS.key)
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    ARGS.port_in_use = httpd.server_address[1]
    print(f"{ARGS.port_in_use} {os.getpid()}", flush=True)
    httpd.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
