// The address a request counts against for the per-address limit: its connection's, unless a trusted
// proxy forwards it.
#include <gtest/gtest.h>

#include "RequestChecks.h"

namespace hm {
namespace {

TEST(RequestChecksTest, OnlyATrustedProxysLastForwardedHopStandsForTheClient) {
  const std::vector<std::string> none, proxy{"10.0.0.5", "::1"};
  const struct {
    const char* remote;
    const char* forwardedFor;
    // A pointer, so that the rows share the two lists above.
    const std::vector<std::string>* trusted;
    const char* counted;
    const char* why;
  } cases[] = {
      {"10.0.0.5", "203.0.113.7", &none, "10.0.0.5", "no proxy trusted: the header is the client's own word"},
      {"198.51.100.2", "203.0.113.7", &proxy, "198.51.100.2", "not from a trusted proxy"},
      {"10.0.0.5", "203.0.113.7", &proxy, "203.0.113.7", "the proxy's hop"},
      {"10.0.0.5", "1.2.3.4, 203.0.113.7", &proxy, "203.0.113.7", "the hop the proxy added, not one written before it"},
      {"10.0.0.5", "1.2.3.4,203.0.113.7 ", &proxy, "203.0.113.7", "spaces around a hop"},
      {"::1", "2001:db8::7", &proxy, "2001:db8::7", "IPv6 both ways"},
      {"10.0.0.5", "", &proxy, "10.0.0.5", "a proxy that names nobody counts as itself"},
      {"10.0.0.5", "1.2.3.4, ", &proxy, "10.0.0.5", "an empty last hop"},
      {"10.0.0.5", "unknown", &proxy, "10.0.0.5", "a hop that is no address"},
      {"10.0.0.5", "1.2.3.4 x", &proxy, "10.0.0.5", "a hop with more in it"},
  };
  for (const auto& c : cases) {
    // Names the row's rule in a failure message.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RequestChecks::ClientAddress(c.remote, c.forwardedFor, *c.trusted), c.counted);
  }
}

// One host on IPv6 picks any address of its /64 at will: the limits count the /64.
TEST(RequestChecksTest, AddressesAreGroupedByHostOrIPv6Network) {
  // An IPv6 address keeps its first four groups, in lower case, so 2001:DB8:1:2:0:0:0:9 and
  // 2001:db8:1:2::1 share one group. An IPv4 address stands for itself, also when written as
  // ::ffff:203.0.113.7. Text that is no address comes back unchanged.
  const struct {
    const char* address;
    const char* group;
  } cases[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:DB8:1:2:0:0:0:9", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::ffff:203.0.113.7", "203.0.113.7"},
      {"::1", "0:0:0:0::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestChecks::AddressGroup(c.address), c.group) << c.address;
}

}  // namespace
}  // namespace hm
