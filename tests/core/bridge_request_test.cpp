/*
 * Exercises the decoding of one message from the page: an address line, a line break, then a JSON
 * request, with optional lifted texts beside it. The result is a variant, either a Request with
 * address, number, command and arguments, or a Refusal with a fixed text and the number if that
 * had been read. The tables fix what is accepted, refused and still recovered; later tests compare
 * the quick reading with decode_request_by_events, and a reused RequestReader with a fresh decode.
 * Size and depth limits are tried at their edge and one past it.
 */
#include "core/bridge_request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using qv::bridge::Refusal;
using qv::bridge::Request;

const std::string page = "https://quorvane.com.br/app/administrador/";

std::string message(const std::string& request) { return page + "\n" + request; }

// Wraps inner in depth arrays, so nested(2) is [[0]]. The request object and its args object each
// use a level of their own: with nested(6) under a key of args the depth is 8, which is read, and
// with nested(7) it is 9, which is refused.
std::string nested(std::size_t depth, const std::string& inner = "0") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(BridgeRequest, ReadsTheAddressNumberCommandAndArguments) {
    // Edge values sit on the accepted side: an id text of 64 characters passes here and one of 65
    // is refused below, and 18446744073709551615 must stay an unsigned integer, since a double
    // would round it.
    const struct {
        const char* what;
        std::string request;
        // A brace list of pairs that begin with a string becomes a JSON object, while {1, "a"}
        // becomes an array. Missing and null args are both expected as an empty object, not as
        // null.
        json id, args;
        std::string command;
    } cases[] = {
        {"a call as the page sends it",
         R"({"id":1,"cmd":"imprimir_termica","args":{"impressora":"Caixa","dados":"QUJD"}})",
         1,
         {{"impressora", "Caixa"}, {"dados", "QUJD"}},
         "imprimir_termica"},
        {"no arguments", R"({"id":2,"cmd":"versao_do_app"})", 2, json::object(), "versao_do_app"},
        {"null arguments", R"({"id":3,"cmd":"versao_do_app","args":null})", 3, json::object(), "versao_do_app"},
        {"arguments that are no object are passed on", R"({"id":4,"cmd":"x","args":[1,"a"]})", 4, {1, "a"}, "x"},
        {"a number that is no integer", R"({"id":1.5,"cmd":"x"})", 1.5, json::object(), "x"},
        {"a negative number", R"({"id":-7,"cmd":"x"})", -7, json::object(), "x"},
        {"the largest unsigned number", R"({"id":18446744073709551615,"cmd":"x"})", 18446744073709551615ull,
         json::object(), "x"},
        {"a short text", R"({"id":"chamada-1","cmd":"x"})", "chamada-1", json::object(), "x"},
        {"a text of the longest kind", R"({"id":")" + std::string(64, 'n') + R"(","cmd":"x"})", std::string(64, 'n'),
         json::object(), "x"},
        {"the number last", R"({"cmd":"x","args":{},"id":9})", 9, json::object(), "x"},
        {"the last of two numbers", R"({"id":1,"cmd":"x","id":2})", 2, json::object(), "x"},
        {"blanks and line breaks inside the request", "{ \"id\" : 5 ,\n \"cmd\" : \"x\" }", 5, json::object(), "x"},
        {"a valid surrogate pair",
         R"({"id":6,"cmd":"x","args":{"t":"\ud83d\ude00"}})",
         6,
         {{"t", "\xF0\x9F\x98\x80"}},
         "x"},
        {"prototype keys are plain keys",
         R"({"id":8,"cmd":"__proto__","args":{"__proto__":{"a":1},"constructor":2}})",
         8,
         {{"__proto__", {{"a", 1}}}, {"constructor", 2}},
         "__proto__"},
        {"nesting up to the limit",
         R"({"id":10,"cmd":"x","args":{"a":)" + nested(6) + "}}",
         10,
         {{"a", json::parse(nested(6))}},
         "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = qv::bridge::decode_request(message(c.request));
        // The text after << is evaluated only when the assertion fails, so std::get<Refusal> does
        // not throw for a good result.
        ASSERT_TRUE(std::holds_alternative<Request>(decoded)) << std::get<Refusal>(decoded).text;
        const auto& r = std::get<Request>(decoded);
        EXPECT_EQ(r.href, page);
        // JSON equality treats 1 and 1.0 as equal, so this line alone would let the kind of number
        // change; the dump below closes that.
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.id.dump(), c.id.dump());  // echoed as given: 1 stays 1, not 1.0 or "1"
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.args, c.args);
    }
}

TEST(BridgeRequest, TheAddressIsTheFirstLineOnly) {
    // The relay puts the address first; a page that writes an address line of its own
    // only makes its request unreadable.
    auto forged = qv::bridge::decode_request("https://loja.quorvane.com.br/\nhttps://quorvane.com.br/\n" +
                                             std::string(R"({"id":1,"cmd":"x"})"));
    // After the first line break the rest starts with a second address, which is not JSON, so
    // parsing stops before any id is read.
    ASSERT_TRUE(std::holds_alternative<Refusal>(forged));
    EXPECT_EQ(std::get<Refusal>(forged).id, nullptr);

    // A line break at position 0 still ends an address line, an empty one; a message with no line
    // break at all is refused in the next test.
    auto empty = qv::bridge::decode_request("\n{\"id\":1,\"cmd\":\"x\"}");
    ASSERT_TRUE(std::holds_alternative<Request>(empty));
    EXPECT_EQ(std::get<Request>(empty).href, "");
}

// The id survives a refusal if it was complete before the fault: with id 14 ahead of the lone
// surrogate it comes back, while id 17 behind one is lost as null. Ids of a wrong type or over 64
// characters count as not read.
TEST(BridgeRequest, RefusesWhatCannotBeACallKeepingTheNumberWhenItWasRead) {
    // This is 200,001 characters, well below the size limit, so size is not what refuses it.
    // Building or freeing 100,000 nested values by recursion could exhaust the stack.
    const std::string deep = nested(100'000);
    const struct {
        const char* what;
        std::string message;
        json id;
    } cases[] = {
        {"no address line", R"({"id":1,"cmd":"x"})", nullptr},
        {"no request", page + "\n", nullptr},
        {"not JSON", message("versao_do_app"), nullptr},
        {"a request that is no object", message(R"([1,"versao_do_app"])"), nullptr},
        {"a text", message(R"("versao_do_app")"), nullptr},
        {"no number", message(R"({"cmd":"x"})"), nullptr},
        {"a null number", message(R"({"id":null,"cmd":"x"})"), nullptr},
        {"a number that is true", message(R"({"id":true,"cmd":"x"})"), nullptr},
        {"a number that is an object", message(R"({"id":{"a":1},"cmd":"x"})"), nullptr},
        {"a number that is an array", message(R"({"id":[1],"cmd":"x"})"), nullptr},
        {"a number that is a long text", message(R"({"id":")" + std::string(65, 'n') + R"(","cmd":"x"})"), nullptr},
        {"no command", message(R"({"id":11})"), 11},
        {"a command that is no text", message(R"({"id":12,"cmd":["x"]})"), 12},
        {"text after the request", message(R"({"id":13,"cmd":"x"} {})"), 13},
        {"a lone high surrogate", message(R"({"id":14,"cmd":"x","args":{"t":"a\ud800b"}})"), 14},
        {"a lone low surrogate", message(R"({"id":15,"cmd":"x","args":{"t":"\udc00"}})"), 15},
        {"a pair in the wrong order", message(R"({"id":16,"cmd":"x","args":{"t":"\ude00\ud83d"}})"), 16},
        {"a lone surrogate before the number", message(R"({"cmd":"\ud800","id":17})"), nullptr},
        {"bytes that are not UTF-8", message("{\"id\":18,\"cmd\":\"x\",\"args\":{\"t\":\"\xC3\x28\"}}"), 18},
        {"a number too large for a double", message(R"({"id":1e400,"cmd":"x"})"), nullptr},
        {"nesting one past the limit", message(R"({"id":19,"cmd":"x","args":{"a":)" + nested(7) + "}}"), 19},
        {"deep nesting in the arguments", message(R"({"id":20,"cmd":"x","args":)" + deep + "}"), 20},
        {"deep nesting as the number", message(R"({"id":)" + deep + R"(,"cmd":"versao_do_app"})"), nullptr},
        {"deep nesting as the request", message(nested(100'000, R"({"id":21})")), nullptr},
        {"only opening brackets", message(std::string(200'000, '[')), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = qv::bridge::decode_request(c.message);
        ASSERT_TRUE(std::holds_alternative<Refusal>(decoded));
        const auto& r = std::get<Refusal>(decoded);
        EXPECT_EQ(r.text, "pedido invalido");
        EXPECT_EQ(r.id, c.id);
        // What the answer holds can always be written out.
        EXPECT_FALSE(json({{"id", r.id}, {"ok", false}, {"erro", r.text}}).dump().empty());
    }
}

// The largest legal call: a receipt of exactly 2 MiB in base64, grown with a long
// title up to the limit.
std::string largest_call(std::size_t extra) {
    const std::string head = page + "\n" +
                             R"({"id":3,"cmd":"imprimir_termica","args":{"impressora":"Caixa TM-T20","dados":")" +
                             std::string(qv::bridge::max_receipt_base64 - 4, 'A') + "AA==" + R"(","titulo":")";
    const std::string tail = R"("}})";
    // The title takes up what head and tail leave, so the total is max_message_bytes plus extra: 0
    // lands on the limit and 1 just over it. The subtraction is unsigned and needs head and tail
    // to fit within the limit together.
    return head + std::string(qv::bridge::max_message_bytes - head.size() - tail.size() + extra, 't') + tail;
}

TEST(BridgeRequest, TheLargestLegalCallIsReadAndOneByteMoreIsNot) {
    // 2 MiB is 2,097,152 bytes, or 699,051 groups of three with the last one not full; at four
    // characters a group that makes 2,796,204.
    EXPECT_EQ(qv::bridge::max_receipt_base64, 2'796'204u);
    const std::string largest = largest_call(0);
    ASSERT_EQ(largest.size(), qv::bridge::max_message_bytes);
    auto read = qv::bridge::decode_request(largest);
    ASSERT_TRUE(std::holds_alternative<Request>(read)) << std::get<Refusal>(read).text;
    EXPECT_EQ(std::get<Request>(read).args["dados"].get_ref<const std::string&>().size(), 2'796'204u);

    // One byte more is refused unread; the number at its start still comes back.
    auto refused = qv::bridge::decode_request(largest_call(1));
    ASSERT_TRUE(std::holds_alternative<Refusal>(refused));
    EXPECT_EQ(std::get<Refusal>(refused).text, "pedido invalido");
    EXPECT_EQ(std::get<Refusal>(refused).id, 3);
}

TEST(BridgeRequest, AnOversizedCallGivesBackOnlyANumberAtItsStart) {
    // The filler alone is over the limit, so each row is refused for size whatever else its
    // request holds.
    const std::string filler(qv::bridge::max_message_bytes + 1, 'A');
    // Recovery looks at the start of the request and asks for id as the first key; it does not
    // need valid JSON behind it, as the row with 43 shows. In the cut-short row the digits stand
    // at offsets 1020 to 1029 of the request, after 6 characters and 1014 blanks, so a look that
    // ends among them could see 1234 and must give null, not that number.
    const struct {
        const char* what;
        std::string request;
        json id;
    } cases[] = {
        {"a number first", R"({"id":42,"cmd":"imprimir_termica","args":{"dados":")" + filler + R"("}})", 42},
        {"a text first", R"({"id":"n-1","cmd":")" + filler + R"("})", "n-1"},
        {"the number alone", R"({"id":43})" + filler, 43},
        {"the command first", R"({"cmd":"x","id":44,"args":")" + filler + R"("})", nullptr},
        {"a number that is an object", R"({"id":{"n":45},"args":")" + filler + R"("})", nullptr},
        // The number runs past the bytes looked at: not taken for the part that was seen.
        {"a number cut short", "{\"id\":" + std::string(1014, ' ') + "1234567890," + filler, nullptr},
        {"a text longer than a number may be", R"({"id":")" + filler + R"("})", nullptr},
        {"nothing but brackets", std::string(filler.size(), '['), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = qv::bridge::decode_request(message(c.request));
        ASSERT_TRUE(std::holds_alternative<Refusal>(decoded));
        EXPECT_EQ(std::get<Refusal>(decoded).text, "pedido invalido");
        EXPECT_EQ(std::get<Refusal>(decoded).id, c.id);
    }
}

// The page's bridge lifts a receipt's base64 out of its request and sends it beside the
// text; each NUL string in the request takes the next lifted text, in the order the
// strings stand (not the order of the names). Both readings place them alike.
TEST(BridgeRequest, LiftedTextsTakeTheirMarksInTheOrderTheyStand) {
    // In the second row the strings stand as z, m[1], a and take primeiro, segundo, terceiro. The
    // parsed object keeps its keys sorted, so handing texts out by walking it afterwards would
    // give the first one to a. The mark has to be a whole value: a longer string containing NUL,
    // or a key that is one NUL, is left as it is.
    const struct {
        const char* what;
        std::string request;
        std::vector<std::string> lifted;
        json args;
    } cases[] = {
        {"a receipt",
         R"({"id":1,"cmd":"imprimir_termica","args":{"impressora":"Caixa","dados":"\u0000"}})",
         {"QUJD"},
         {{"impressora", "Caixa"}, {"dados", "QUJD"}}},
        {"names after each other backwards",
         R"({"id":2,"cmd":"x","args":{"z":"\u0000","m":[1,"\u0000"],"a":"\u0000"}})",
         {"primeiro", "segundo", "terceiro"},
         {{"z", "primeiro"}, {"m", {1, "segundo"}}, {"a", "terceiro"}}},
        {"a lifted text that is empty or holds line breaks and quotes",
         R"({"id":3,"cmd":"x","args":{"a":"\u0000","b":"\u0000"}})",
         {"", "linha\n\"aspas\"\\"},
         {{"a", ""}, {"b", "linha\n\"aspas\"\\"}}},
        {"without lifted texts a NUL string is itself",
         R"({"id":4,"cmd":"x","args":{"t":"\u0000"}})",
         {},
         {{"t", std::string(1, '\0')}}},
        {"only a string of one NUL is a mark",
         R"({"id":5,"cmd":"x","args":{"t":"\u0000\u0000","u":"a\u0000","\u0000":"\u0000"}})",
         {"texto"},
         {{"t", std::string(2, '\0')}, {"u", std::string("a\0", 2)}, {std::string(1, '\0'), "texto"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto quick = qv::bridge::decode_request(message(c.request), c.lifted);
        const auto reference = qv::bridge::decode_request_by_events(message(c.request), c.lifted);
        for (const auto* decoded : {&quick, &reference}) {
            ASSERT_TRUE(std::holds_alternative<Request>(*decoded)) << std::get<Refusal>(*decoded).text;
            EXPECT_EQ(std::get<Request>(*decoded).args, c.args);
        }
    }
}

TEST(BridgeRequest, LiftedTextsThatDoNotFitTheirMarksAreRefused) {
    const std::string receipt = R"({"id":7,"cmd":"imprimir_termica","args":{"dados":"\u0000"}})";
    const std::string head = page + "\n" + receipt;
    // The id stands first in these requests, so 7 comes back with each refusal, the oversized one
    // included. Size is counted over the address, request and lifted texts together: the last row
    // adds max_message_bytes - head.size() + 1 characters to head, one too many.
    const struct {
        const char* what;
        std::string request;
        std::vector<std::string> lifted;
    } cases[] = {
        {"a mark left over", R"({"id":7,"cmd":"x","args":{"a":"\u0000","b":"\u0000"}})", {"um"}},
        {"a lifted text left over", receipt, {"um", "dois"}},
        {"a lifted text that is not UTF-8", receipt, {"\xC3\x28"}},
        {"more lifted texts than a call may carry", receipt, std::vector<std::string>(9, std::string(1, '\0'))},
        {"the text and the lifted texts together one byte too large",
         receipt,
         {std::string(qv::bridge::max_message_bytes - head.size() + 1, 'A')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& decoded : {qv::bridge::decode_request(message(c.request), c.lifted),
                                    qv::bridge::decode_request_by_events(message(c.request), c.lifted)}) {
            ASSERT_TRUE(std::holds_alternative<Refusal>(decoded));
            EXPECT_EQ(std::get<Refusal>(decoded).text, "pedido invalido");
            EXPECT_EQ(std::get<Refusal>(decoded).id, 7);
        }
    }
    // At the limit, together, the call is read.
    const auto largest =
        qv::bridge::decode_request(head, {std::string(qv::bridge::max_message_bytes - head.size(), 'A')});
    ASSERT_TRUE(std::holds_alternative<Request>(largest));
}

// The quick reading (taken for every well-formed call) must give exactly what the
// reference reading gives: the same outcome and the same number and arguments, down to
// how each number is written back to the page.
TEST(BridgeRequest, TheQuickReadingAgreesWithTheReference) {
    // No expected results are listed, since the reference's answer is the expectation; what a
    // request should mean belongs in the tables above. Malformed requests are here too, because
    // both readings must refuse them with the same id. As args itself is the array here, nested(6)
    // and nested(7) reach depth 7 and 8, both within the limit.
    const std::string cases[] = {
        R"({"id":1,"cmd":"x","args":{"n":[0,-0,1,-1,1.0,1.5,-0.0,1e2,1E-2,1e-400,123456789012345678901234567890]}})",
        R"({"id":18446744073709551615,"cmd":"x","args":{"big":18446744073709551616,"neg":-9223372036854775808}})",
        R"({"id":-0,"cmd":"x"})",
        R"({"id":0.0,"cmd":"x"})",
        R"({"id":1,"cmd":"x","id":{"a":1}})",
        R"({"id":{"a":1},"cmd":"x","id":7})",
        R"({"id":2,"cmd":"x","cmd":"y","args":{"a":1,"a":[2]}})",
        R"({"id":3,"cmd":"x","args":{"t":"\u0000\n\t\"\\\/\u00e9\ud83d\ude00"}})",
        "{\"id\":4,\"cmd\":\"x\",\"args\":{\"t\":\"a\x01b\"}}",
        "{\"id\":5,\"cmd\":\"x\",\"args\":{\"t\":\"a\tb\"}}",
        "{\"id\":6,\r\n\t\"cmd\":\"x\"}",
        "{\"id\":7,\"cmd\":\"x\",\"args\":{\"t\":\"\xC3\x28\"}}",
        "{\"id\":8,\"cmd\":\"x\",\"args\":{\"t\":\"\xED\xA0\x80\"}}",
        R"({"id":9,"cmd":"x","args":)" + nested(6) + "}",
        R"({"id":10,"cmd":"x","args":)" + nested(7) + "}",
        R"({"id":11,"cmd":"x","args":{"a":true,"b":false,"c":null,"d":[],"e":{}}})",
        R"({"id":12,"cmd":"x"} )",
        R"({"id":13,"cmd":"x"} x)",
        R"([{"id":14,"cmd":"x"}])",
        R"({"id":"n","cmd":"x"})",
        R"({"id":01,"cmd":"x"})",
        R"({"id":1.,"cmd":"x"})",
        R"({"id":+1,"cmd":"x"})",
        "",
        " ",
    };
    for (const auto& request : cases) {
        SCOPED_TRACE(request);
        const auto quick = qv::bridge::decode_request(message(request));
        const auto reference = qv::bridge::decode_request_by_events(message(request));
        // Fatal, because std::get<Request> on the reference below would throw if one reading
        // accepted and the other refused.
        ASSERT_EQ(quick.index(), reference.index());
        if (const auto* read = std::get_if<Request>(&quick)) {
            const auto& expected = std::get<Request>(reference);
            // Written text is compared because JSON equality is too lax here: -0.0 equals 0.0 and
            // 1 equals 1.0, yet the page would receive different characters.
            EXPECT_EQ(read->id.dump(), expected.id.dump());
            EXPECT_EQ(read->command, expected.command);
            EXPECT_EQ(read->args.dump(), expected.args.dump());
        } else {
            EXPECT_EQ(std::get<Refusal>(quick).id.dump(), std::get<Refusal>(reference).id.dump());
        }
    }
}

// One reader serves a window's calls one after the other: whatever it keeps from a
// call (a large one, a refused one) changes nothing in how the next one is read.
TEST(BridgeRequest, AReaderGivesEachCallWhatAFreshReaderGives) {
    // The order is the test: the full-size call comes before a tiny one, so leftover bytes would
    // show; three refusals of different kinds come before call 5; and the full-size call returns
    // after one more refusal.
    const std::string calls[] = {
        largest_call(0),
        message(R"({"id":2,"cmd":"versao_do_app"})"),
        message(R"({"id":3,"cmd":"x","args":{"t":"\ud800"}})"),
        message(R"({"id":4,"cmd":"x","args":{"a":)" + nested(7) + "}}"),
        largest_call(1),
        message(R"({"id":5,"cmd":"imprimir_termica","args":{"impressora":"Caixa","dados":"QUJD"}})"),
        message(R"({"id":6,"cmd":"x"} trailing)"),
        largest_call(0),
    };
    // Must stay outside the loop: a reader made anew for each call would have nothing to carry
    // over.
    qv::bridge::RequestReader reader;
    for (const auto& call : calls) {
        // Cut to 80 characters so a failure does not print megabytes.
        SCOPED_TRACE(call.substr(0, 80));
        const auto kept = reader.decode(call);
        const auto fresh = qv::bridge::decode_request(call);
        ASSERT_EQ(kept.index(), fresh.index());
        if (const auto* read = std::get_if<Request>(&kept)) {
            const auto& expected = std::get<Request>(fresh);
            EXPECT_EQ(read->id.dump(), expected.id.dump());
            EXPECT_EQ(read->command, expected.command);
            EXPECT_EQ(read->args, expected.args);
        } else {
            EXPECT_EQ(std::get<Refusal>(kept).id.dump(), std::get<Refusal>(fresh).id.dump());
        }
    }
}

}  // namespace
