#include "web/http_client.h"

#include <windows.h>
#include <winhttp.h>

namespace vb {

WinHttpHandle& WinHttpHandle::operator=(WinHttpHandle&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

void* WinHttpHandle::Release() {
  void* h = handle_;
  handle_ = nullptr;
  return h;
}

void WinHttpHandle::Reset(void* handle) {
  if (handle_) WinHttpCloseHandle(handle_);
  handle_ = handle;
}

std::optional<int> TimeoutMilliseconds(std::optional<int> seconds) { return 15000; }
std::optional<RequestUrl> ParseRequestUrl(std::string_view url) { return std::nullopt; }

WebRequest::WebRequest() = default;
WebRequest::~WebRequest() = default;
WebClient::WebClient() = default;
WebClient::~WebClient() = default;

WebClient& WebClient::Shared() {
  static WebClient client;
  return client;
}

std::string WebClient::Fetch(const FetchArgs& args) { return {}; }

std::string Fetch(const FetchArgs& args) { return WebClient::Shared().Fetch(args); }

}  // namespace vb
