// The online games service's way to its score server: HTTP requests to one server, with a time limit.
// The HTTP and TLS libraries it needs (cpp-httplib, OpenSSL) take a few ms to load, which every start of
// the window and the headless app would pay before its first frame although most never go online: they
// live in a module of their own (libhm-http.so, beside the program), loaded at the first request.
#pragma once

#include <memory>
#include <string>

namespace hm {

/// What came back: `reached` is false when no answer came (then `error` says why).
struct HttpAnswer {
  bool reached = false;
  int status = 0;
  std::string body;
  std::string error;
};

class HttpLink {
 public:
  virtual ~HttpLink() = default;
  /// POSTs `body` of `contentType` to `path`; with a `bearer` token, as its Authorization.
  virtual HttpAnswer Post(const std::string& path, const std::string& bearer, const std::string& body,
                          const std::string& contentType) = 0;
  virtual HttpAnswer Get(const std::string& path) = 0;

  /// A link to `server` (scheme, host and port), each request given `timeoutMs` to connect and to read.
  /// Loads the module at the first call; where it cannot be loaded, a link whose every answer says so.
  static std::unique_ptr<HttpLink> Open(const std::string& server, int timeoutMs);
};

}  // namespace hm

// The module's one entry point (a new link, owned by the caller).
extern "C" hm::HttpLink* hm_http_link_open(const char* server, int timeoutMs);
