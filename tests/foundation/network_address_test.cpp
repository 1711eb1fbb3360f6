#include "platform/foundation/network_address.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NetworkAddressTest, OnlyAddressesReachableAcrossTheInternetArePublic) {
  struct Case {
    const char* address;
    bool isPublic;
  };
  const Case cases[] = {
      {"93.184.216.34", true},
      {"8.8.8.8", true},
      {"2606:4700::1111", true},
      {"127.0.0.1", false},
      {"127.255.0.9", false},
      {"10.1.2.3", false},
      {"172.16.0.1", false},
      {"172.31.255.255", false},
      {"172.32.0.1", true},
      {"192.168.1.1", false},
      {"169.254.169.254", false},  // link-local: cloud metadata
      {"100.64.0.1", false},       // carrier-grade NAT
      {"0.0.0.0", false},
      {"224.0.0.1", false},
      {"255.255.255.255", false},
      {"::", false},
      {"::1", false},
      {"fe80::1", false},
      {"fd12:3456::1", false},
      {"ff02::1", false},
      {"::ffff:127.0.0.1", false},  // IPv4 in IPv6 is judged by the IPv4 address
      {"::ffff:8.8.8.8", true},
      {"64:ff9b::a00:1", false},  // NAT64 of 10.0.0.1
      {"2002:7f00:1::", false},   // 6to4 of 127.0.0.1
      {"localhost", false},       // not an address
  };
  for (const Case& c : cases) EXPECT_EQ(isPublicAddress(std::string(c.address)), c.isPublic) << c.address;
}

}  // namespace
}  // namespace platform
