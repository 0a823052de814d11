#include <gtest/gtest.h>

#include "identity/app_identity.hpp"

// These names are fixed outside the program: the settings folder and keyring
// items are found by the identifier, servers see the User-Agent.
TEST(Identity, GeneratedNamesAreTheApplicationsOwn) {
    EXPECT_EQ(identity::identifier, "com.quendal.velmora-clients");
    EXPECT_EQ(identity::product_name, "Velmora Clients");
    EXPECT_EQ(identity::package_name, "velmora-clients");
    EXPECT_EQ(identity::version, "0.1.0");
    EXPECT_EQ(identity::user_agent, "velmora-clients/0.1");
}
