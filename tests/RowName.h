#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each case of a table-driven test after its row's `name`, so that gtest
// and ctest show the same readable name.
template <typename Row>
std::string rowName (const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}
