// Requests over TLS: a page from a loopback HTTPS server whose certificate
// authority the test prefix trusts, and the same from a server whose
// authority nobody trusts, which must fail like any other failure.
//
// tls_pair.sh (CTest's web_tls) makes the certificates and starts the two
// servers, natively (Wine has no TLS server side), and passes their ports
// and the trusted authority (DER) in VB_TLS_TRUSTED_PORT, VB_TLS_OTHER_PORT
// and VB_TLS_ROOT. Run alone, without them, the cases are skipped.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "web/http_client.h"

namespace vb {
namespace {

std::string Variable(const wchar_t* name) {
  wchar_t buffer[1024];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  return length > 0 && length < 1024 ? ToAnsi(std::wstring_view(buffer, length)) : std::string();
}

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[8192];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// The authority in the current user's root store of this prefix while the
// object lives.
class TrustedRoot {
 public:
  explicit TrustedRoot(const std::string& der) {
    store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (store_ == nullptr) return;
    added_ = CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                              static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                              &context_) != FALSE;
    // Written to the prefix's registry now, where the chain engine's own
    // handle on the store reads it.
    added_ = added_ && CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr) != FALSE;
  }
  ~TrustedRoot() {
    if (context_ != nullptr) CertDeleteCertificateFromStore(context_);  // frees the context too
    if (store_ != nullptr) {
      CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr);
      CertCloseStore(store_, 0);
    }
  }
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;
  bool added() const { return added_; }

 private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT context_ = nullptr;
  bool added_ = false;
};

class Tls : public ::testing::Test {
 protected:
  void SetUp() override {
    trustedPort_ = Variable(L"VB_TLS_TRUSTED_PORT");
    otherPort_ = Variable(L"VB_TLS_OTHER_PORT");
    root_ = ReadBytes(Variable(L"VB_TLS_ROOT"));
    if (trustedPort_.empty() || otherPort_.empty()) GTEST_SKIP() << "run by CTest's web_tls (tests/web/tls_pair.sh)";
    ASSERT_FALSE(root_.empty());
  }
  std::string trustedPort_, otherPort_, root_;
};

TEST_F(Tls, APageComesOverTlsFromATrustedServer) {
  TrustedRoot trusted(root_);
  ASSERT_TRUE(trusted.added());
  // By name: Wine's check of the server's name does not match the address
  // entries of a certificate, and the sites are reached by name anyway.
  int status = 0;
  bool answered = false;
  const std::string body = Fetch({.url = "https://localhost:" + trustedPort_ + "/600000/company.html",
                                  .status = &status,
                                  .timeout = 20,
                                  .answered = &answered});
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(answered);
  EXPECT_EQ(body, "<html><title>tls page</title><body>over TLS</body></html>");
}

TEST_F(Tls, AnUntrustedCertificateFailsThePage) {
  TrustedRoot trusted(root_);  // trusting the other authority changes nothing for this server
  ASSERT_TRUE(trusted.added());
  int status = 0;
  bool answered = true;
  std::string headers;
  const std::string body = Fetch({.url = "https://localhost:" + otherPort_ + "/600000/company.html",
                                  .responseHeaders = &headers,
                                  .status = &status,
                                  .timeout = 20,
                                  .answered = &answered});
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(answered);
  EXPECT_EQ(body, "");
  EXPECT_EQ(headers, "");
}

}  // namespace
}  // namespace vb
