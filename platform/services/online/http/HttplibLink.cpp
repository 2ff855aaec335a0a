// The HTTP module (libhm-http.so): HttpLink on cpp-httplib, with TLS through OpenSSL.
#include <httplib.h>

#include <chrono>

#include "platform/services/online/HttpLink.h"

namespace hm {
namespace {

class HttplibLink : public HttpLink {
 public:
  HttplibLink(const std::string& server, int timeoutMs) : client_(server) {
    // The limits for connecting and for reading count separately, so one request can take longer
    // than `timeoutMs` in all.
    client_.set_connection_timeout(std::chrono::milliseconds(timeoutMs));
    client_.set_read_timeout(std::chrono::milliseconds(timeoutMs));
  }
  HttpAnswer Post(const std::string& path, const std::string& bearer, const std::string& body,
                  const std::string& contentType) override {
    httplib::Headers headers;
    // An empty bearer sends no Authorization header at all, as a request made before sign-in
    // needs.
    if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
    return Answer(client_.Post(path, headers, body, contentType));
  }
  HttpAnswer Get(const std::string& path) override { return Answer(client_.Get(path)); }

 private:
  // A result without a response gives just the error text. Any HTTP status counts as reached, so a
  // 500 arrives with its status and body.
  static HttpAnswer Answer(const httplib::Result& res) {
    HttpAnswer a;
    if (!res) {
      a.error = httplib::to_string(res.error());
      return a;
    }
    a.reached = true;
    a.status = res->status;
    a.body = res->body;
    return a;
  }
  httplib::Client client_;
};

}  // namespace
}  // namespace hm

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name in the loaded module. The caller owns the object returned.
extern "C" __attribute__((visibility("default"))) hm::HttpLink* hm_http_link_open(const char* server, int timeoutMs) {
  return new hm::HttplibLink(server, timeoutMs);
}
