/*
 * Checks how text arguments are read from a call's JSON object. Both readers return a value or an
 * error that names the key; they differ for a missing or null argument, which required_text
 * reports and optional_text returns as success without a text. A value of another type is an error
 * in both.
 */
#include "core/call_arguments.hpp"

#include <gtest/gtest.h>

namespace {

using qv::arguments::optional_text;
using qv::arguments::required_text;

TEST(CallArguments, TextsAreTakenAndAnythingElseIsNamedInTheError) {
    nlohmann::json args = {{"impressora", "Caixa"}, {"vazio", ""},  {"nulo", nullptr},
                           {"numero", 3},           {"lista", {1}}, {"objeto", {{"a", 1}}}};
    const struct {
        const char* key;
        const char* value;  // nullptr: the error below
        const char* required_error;
        const char* optional_error;  // nullptr with no value: absent, which is no error
    } cases[] = {
        {"impressora", "Caixa", nullptr, nullptr},
        {"vazio", "", nullptr, nullptr},
        {"falta", nullptr, "argumento obrigatorio ausente: falta", nullptr},
        {"nulo", nullptr, "argumento obrigatorio ausente: nulo", nullptr},
        {"numero", nullptr, "argumento numero deve ser texto", "argumento numero deve ser texto"},
        {"lista", nullptr, "argumento lista deve ser texto", "argumento lista deve ser texto"},
        {"objeto", nullptr, "argumento objeto deve ser texto", "argumento objeto deve ser texto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each reader gets its own copy, so a text taken out of the object by the first call
        // cannot change the second.
        nlohmann::json copy = args;
        const auto required = required_text(copy, c.key);
        if (c.value) {
            ASSERT_TRUE(required);
            EXPECT_EQ(required.value(), c.value);
        } else {
            ASSERT_FALSE(required);
            EXPECT_EQ(required.error(), c.required_error);
        }
        copy = args;
        const auto optional = optional_text(copy, c.key);
        if (c.optional_error) {
            ASSERT_FALSE(optional);
            EXPECT_EQ(optional.error(), c.optional_error);
        } else {
            ASSERT_TRUE(optional);
            // The empty text counts as present: vazio gives an optional holding "", while falta
            // and nulo give an empty optional.
            EXPECT_EQ(optional.value().has_value(), c.value != nullptr);
            if (c.value) {
                EXPECT_EQ(*optional.value(), c.value);
            }
        }
    }
}

}  // namespace
