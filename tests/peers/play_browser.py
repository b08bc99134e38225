#!/usr/bin/python3
"""Plays the system browser for the sign-in tests: put on PATH as xdg-open
(through a small shell script), it is handed the sign-in address, asks the
sign-in service for it (trusting SSL_CERT_FILE), and follows the redirect
back to the program's loopback address by hand, so that the test can
tamper with it. BROWSER_MODE: "follow" (default), "stray-first" (a
callback with another state value comes first, as another local process
could send it, then the right one). Writes what the program's page said to
BROWSER_LOG, or the failure.
"""
import os
import ssl
import sys
import urllib.error
import urllib.parse
import urllib.request


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def main():
    url = sys.argv[1]
    mode = os.environ.get("BROWSER_MODE", "follow")
    log = os.environ.get("BROWSER_LOG", os.devnull)
    context = ssl.create_default_context(cafile=os.environ.get("SSL_CERT_FILE"))
    opener = urllib.request.build_opener(NoRedirect, urllib.request.HTTPSHandler(context=context))
    try:
        try:
            opener.open(url, timeout=20)
            raise RuntimeError("the sign-in service did not redirect")
        except urllib.error.HTTPError as redirect:
            if redirect.code not in (301, 302, 303, 307):
                raise RuntimeError(f"the sign-in service answered {redirect.code}: {redirect.read()[:200]!r}")
            location = redirect.headers["Location"]
        parts = urllib.parse.urlsplit(location)
        targets = [urllib.parse.urlunsplit(parts)]
        if mode == "stray-first":
            query = [(k, "not-the-state" if k == "state" else v) for k, v in urllib.parse.parse_qsl(parts.query)]
            targets.insert(0, urllib.parse.urlunsplit(parts._replace(query=urllib.parse.urlencode(query))))
        # The loopback listener is on 127.0.0.1; "localhost" may be tried on ::1 first.
        for target in targets:
            with urllib.request.urlopen(target, timeout=20) as page:
                text = page.read().decode("utf-8", "replace")
            with open(log, "a") as f:
                f.write(f"page: {text}\n")
    except Exception as e:  # the test reads the reason
        with open(log, "a") as f:
            f.write(f"failed: {e}\n")


if __name__ == "__main__":
    main()
