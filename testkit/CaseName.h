#pragma once

// Needs GoogleTest: for the tests' own use, as ShowChecks.h.

#include <gtest/gtest.h>

#include <string>

namespace tmorph::testkit {

// Names each case of a parameterised test after its `name` member, the last
// argument of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace tmorph::testkit
