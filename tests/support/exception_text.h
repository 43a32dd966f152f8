// The one way the tests read the text of an exception that a call must throw.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <gtest/gtest.h>

namespace flumo_test {

// Runs call, which must throw an exception of type E (or derived from it), and returns its text. A call
// that throws nothing, or an exception of another type, is recorded as a test failure and gives an empty
// text, so the caller's comparison with the expected text fails as well. inspect, when given, is handed
// the caught exception for checks beyond its text.
template <typename E = std::exception, typename Call>
std::string message_of(Call&& call, const std::type_identity_t<std::function<void(const E&)>>& inspect = {})
{
    try {
        std::forward<Call>(call)();
    } catch (const E& error) {
        if (inspect)
            inspect(error);
        return error.what();
    } catch (...) {
        std::string caught = "an exception of no standard type";
        try {
            throw;
        } catch (const std::exception& other) {
            caught = std::string(typeid(other).name()) + ": " + other.what();
        } catch (...) {
        }
        ADD_FAILURE() << "expected an exception of type " << typeid(E).name() << ", caught " << caught;
        return {};
    }
    ADD_FAILURE() << "no exception thrown";
    return {};
}

} // namespace flumo_test
