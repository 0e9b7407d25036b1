// Helpers shared by the calendar tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Runs a statement that must throw ErrorType whose what() is exactly the message.
#define EXPECT_THROW_MESSAGE(statement, ErrorType, message)                                        \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
            ADD_FAILURE() << "no exception from: " #statement;                                     \
        } catch (const ErrorType &error_) {                                                        \
            EXPECT_EQ(std::string(error_.what()), std::string(message)) << #statement;             \
        } catch (const std::exception &other_) {                                                   \
            ADD_FAILURE() << "wrong exception from " #statement ": " << other_.what();             \
        }                                                                                          \
    } while (0)

// The text of an InternalError (and so of an assertion failure) as what() gives it.
inline std::string internal_text(const std::string &message) { return "[internal error] " + message; }
