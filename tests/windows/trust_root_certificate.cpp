// Makes a test CA trusted by the Windows programs of a Wine prefix, or takes
// it out again: the certificate goes into the current user's ROOT store, the
// store the system's certificate checks build their chains to.
//
//     trust_root_certificate.exe [--remove] FILE
//
// FILE holds one certificate, PEM ("-----BEGIN CERTIFICATE-----") or DER.
// Exit status 0 when done, 1 when it failed (the reason on standard error),
// 2 for a wrong command line. Removing a certificate that is not in the
// store is a failure.
#include <windows.h>
#include <wincrypt.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Failed(const std::string& text) {
    std::fprintf(stderr, "trust_root_certificate: %s\n", text.c_str());
    return kFailed;
}

std::string CallFailed(const char* call) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", GetLastError());
    return std::string(call) + " failed (error " + code + ")";
}

// The certificate of file as DER bytes; false with error set when the file
// cannot be read or its PEM block does not decode.
bool ReadCertificate(const std::filesystem::path& file, std::vector<BYTE>& der, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        der.assign(bytes.begin(), bytes.end());
        return true;
    }
    DWORD size = 0;
    if (CryptStringToBinaryA(bytes.data(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                             &size, nullptr, nullptr)) {
        der.resize(size);
        if (CryptStringToBinaryA(bytes.data(), static_cast<DWORD>(bytes.size()), CRYPT_STRING_BASE64HEADER,
                                 der.data(), &size, nullptr, nullptr))
            return true;
    }
    error = file.string() + ": " + CallFailed("CryptStringToBinaryA");
    return false;
}

int Run(bool remove, const std::filesystem::path& file) {
    std::vector<BYTE> der;
    std::string error;
    if (!ReadCertificate(file, der, error)) return Failed(error);
    const PCCERT_CONTEXT certificate =
        CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
    if (certificate == nullptr) return Failed(file.string() + " holds no certificate: " +
                                              CallFailed("CertCreateCertificateContext"));
    char subject[256] = "";
    CertGetNameStringA(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, subject, sizeof subject);

    int status = kDone;
    const HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr) {
        status = Failed(CallFailed("CertOpenSystemStoreW(ROOT)"));
    } else if (!remove) {
        if (!CertAddCertificateContextToStore(store, certificate, CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
            status = Failed(CallFailed("CertAddCertificateContextToStore"));
    } else {
        const PCCERT_CONTEXT found =
            CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, certificate, nullptr);
        if (found == nullptr)
            status = Failed(std::string("\"") + subject + "\" is not among the trusted roots");
        else if (!CertDeleteCertificateFromStore(found))  // frees found either way
            status = Failed(CallFailed("CertDeleteCertificateFromStore"));
    }
    // Written out now: under Wine, closing the store saves an addition but
    // not a removal.
    if (status == kDone && !CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr))
        status = Failed(CallFailed("CertControlStore(commit)"));
    if (store != nullptr && !CertCloseStore(store, 0) && status == kDone)
        status = Failed(CallFailed("CertCloseStore"));
    CertFreeCertificateContext(certificate);
    if (status == kDone) std::printf("%s \"%s\"\n", remove ? "No longer trusted:" : "Trusted:", subject);
    return status;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return Failed(CallFailed("CommandLineToArgvW"));
    const bool remove = count == 3 && std::wstring(arguments[1]) == L"--remove";
    int status = kUsage;
    if (count == 2 + (remove ? 1 : 0) && std::wstring(arguments[count - 1]).rfind(L"--", 0) != 0)
        status = Run(remove, std::filesystem::path(arguments[count - 1]));
    else
        std::fprintf(stderr, "usage: trust_root_certificate.exe [--remove] FILE\n");
    LocalFree(arguments);
    return status;
}
