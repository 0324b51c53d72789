/*
 * Checks the result types through their public methods alone. A default-constructed result is an
 * error with fixed "Uninitialized" texts, and an empty error message counts as success. Errors
 * carry their message, detail and device-info pointer through toVoidResult. Device-info constants
 * are looked up by code, and equality compares texts, values and info pointers. OptionalResult is
 * treated as an optional that may hold an error result.
 */
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "core/connection/result_device_info.h"
#include "core/base/result.h"

namespace {

using core::OptionalResult;
using core::ValueResult;
using core::VoidResult;
using core::connection::ResultDeviceInfo;

// A default result is never OK, so an unset result cannot read as success; it holds no value, so
// value() throws std::bad_optional_access.
TEST(ResultTest, DefaultsAreUninitializedErrors)
{
    const VoidResult v;
    EXPECT_FALSE(v.isOk());
    EXPECT_EQ(v.getMessage(), "Uninitialized");
    EXPECT_EQ(v.getDetail(), "Uninitialized VoidResult");
    EXPECT_EQ(v.getSpecificInfo(), nullptr);

    const ValueResult<int> r;
    EXPECT_FALSE(r.isOk());
    EXPECT_EQ(r.getMessage(), "Uninitialized");
    EXPECT_EQ(r.getDetail(), "Uninitialized ValueResult");
    EXPECT_FALSE(r.getValue().has_value());
    EXPECT_THROW(r.value(), std::bad_optional_access);
}

TEST(ResultTest, SuccessPrintsOkAndHasNoDetail)
{
    const VoidResult ok = VoidResult::createOk();
    EXPECT_TRUE(ok.isOk());
    EXPECT_EQ(ok.getMessage(), "OK");
    EXPECT_EQ(ok.getDetail(), "");
    std::ostringstream out;
    // Streaming writes the message only: the error's detail "x" does not appear in the output.
    out << ok << '|' << VoidResult::createError("Camera is busy!", "x");
    EXPECT_EQ(out.str(), "OK|Camera is busy!");
}

// createError with an empty message gives a success whose detail is cleared but whose info pointer
// stays as passed.
TEST(ResultTest, EmptyMessageMakesSuccessAndDropsDetailButKeepsInfo)
{
    const auto* info = ResultDeviceInfo::get(3);
    const VoidResult v = VoidResult::createError("", "some detail", info);
    EXPECT_TRUE(v.isOk());
    EXPECT_EQ(v.getDetail(), "");
    EXPECT_EQ(v.getSpecificInfo(), info);

    const auto r = ValueResult<int>::createError("", "some detail", info);
    EXPECT_TRUE(r.isOk());
    EXPECT_EQ(r.getSpecificInfo(), info);
    // toVoidResult rebuilds a success without info.
    EXPECT_EQ(r.toVoidResult().getSpecificInfo(), nullptr);
    EXPECT_EQ(r.toVoidResult(), VoidResult::createOk());
}

TEST(ResultTest, ErrorKeepsMessageDetailAndInfoThroughToVoidResult)
{
    const auto r = ValueResult<int>::createError("Read error!", "timedout: 100ms", ResultDeviceInfo::get(1));
    const VoidResult v = r.toVoidResult();
    EXPECT_EQ(v.getMessage(), "Read error!");
    EXPECT_EQ(v.getDetail(), "timedout: 100ms");
    // deviceCodeOf reads the code of the attached ResultDeviceInfo, here 1 from get(1).
    EXPECT_EQ(core::connection::deviceCodeOf(v), 1);
    EXPECT_THROW(r.value(), std::bad_optional_access);
    try {
        r.value();
    } catch (const std::bad_optional_access& e) {
        EXPECT_STREQ(e.what(), "Bad optional access");
    }
}

TEST(ResultTest, DeviceInfoConstantsAndCodeLookup)
{
    // Each code from 0 to 7 maps to one constant object whose code field equals it, and repeated
    // lookups return the same pointer; -1 and 8, just outside that range, give null.
    for (int code = 0; code <= 7; ++code) {
        ASSERT_NE(ResultDeviceInfo::get(code), nullptr);
        EXPECT_EQ(ResultDeviceInfo::get(code)->code, code);
        EXPECT_EQ(ResultDeviceInfo::get(code), ResultDeviceInfo::get(code));
    }
    EXPECT_EQ(ResultDeviceInfo::get(-1), nullptr);
    EXPECT_EQ(ResultDeviceInfo::get(8), nullptr);

    // deviceCodeOf gives -1 both for info of another ResultSpecificInfo type and for no info at
    // all.
    struct OtherInfo : core::ResultSpecificInfo {};
    static const OtherInfo other;
    EXPECT_EQ(core::connection::deviceCodeOf(VoidResult::createError("e", "d", &other)), -1);
    EXPECT_EQ(core::connection::deviceCodeOf(VoidResult::createError("e", "d")), -1);
}

TEST(ResultTest, EqualityRules)
{
    // A second object with code 3 shows that equality compares info by address, not by code.
    static const ResultDeviceInfo otherBusy(3);
    const auto busy = ResultDeviceInfo::get(3);

    // Same texts, different constant objects of the same code: unequal.
    EXPECT_FALSE(VoidResult::createError("Busy", "d", busy) == VoidResult::createError("Busy", "d", &otherBusy));
    EXPECT_TRUE(VoidResult::createError("Busy", "d", busy) == VoidResult::createError("Busy", "d", busy));
    EXPECT_FALSE(VoidResult::createError("Busy", "d1") == VoidResult::createError("Busy", "d2"));

    EXPECT_TRUE(ValueResult<int>(5) == ValueResult<int>(5));
    EXPECT_FALSE(ValueResult<int>(5) == ValueResult<int>(6));
    EXPECT_FALSE(ValueResult<int>(5) == ValueResult<int>::createError("e", "d"));
    EXPECT_TRUE(ValueResult<int>::createError("e", "d") == ValueResult<int>::createError("e", "d"));

    // ValueResult equality follows the value's own ==: a NaN is unequal even to itself, and 0.0
    // equals -0.0.
    const ValueResult<double> nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(ValueResult<double>(0.0) == ValueResult<double>(-0.0));

    // An empty OptionalResult equals another empty one but not one holding an error; two holding
    // equal errors compare equal.
    const OptionalResult<int> empty;
    const OptionalResult<int> failed = core::makeOptionalError<int>("e", "d");
    EXPECT_TRUE(empty == OptionalResult<int>());
    EXPECT_FALSE(empty == failed);
    EXPECT_TRUE(failed == core::makeOptionalError<int>("e", "d"));
    ASSERT_TRUE(failed.has_value());
    EXPECT_FALSE(failed->isOk());
    EXPECT_THROW(empty.value(), std::bad_optional_access);
}

} // namespace
