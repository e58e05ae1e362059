#include "core/bridge_request.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <simdjson.h>

namespace qv::bridge {
namespace {

using json = nlohmann::json;

bool usable_id(const json& value) {
    return value.is_number() || (value.is_string() && value.get_ref<const std::string&>().size() <= max_id_bytes);
}

// Hands the lifted texts to the NUL strings that stand for them, in the order the
// strings come.
class LiftedTexts {
public:
    explicit LiftedTexts(std::vector<std::string>& texts) : texts_(texts) {}

    // A string value as read; it becomes the next lifted text when it stands for one.
    void fill(std::string& value) {
        if (texts_.empty() || value != lifted_mark) return;
        if (next_ == texts_.size()) {
            overrun_ = true;
            return;
        }
        value = std::move(texts_[next_++]);
    }
    // Every lifted text found its place, and no mark was left without one.
    bool all_placed() const { return !overrun_ && next_ == texts_.size(); }

private:
    std::vector<std::string>& texts_;
    std::size_t next_ = 0;
    bool overrun_ = false;
};

// Builds the request from the parser's events. The parser itself keeps no recursion;
// this keeps the value it builds shallow, so that copying, printing or freeing it never
// recurses deeply either. The call number is noted as it goes by, so that a refusal
// further on can still carry it.
class Builder {
public:
    explicit Builder(LiftedTexts& lifted) : lifted_(lifted) {}

    bool null() { return value(json(nullptr)); }
    bool boolean(bool v) { return value(json(v)); }
    bool number_integer(json::number_integer_t v) { return value(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return value(json(v)); }
    bool number_float(json::number_float_t v, const std::string&) { return value(json(v)); }
    bool string(std::string& v) {  // a receipt's data: moved, not copied
        lifted_.fill(v);
        return value(json(std::move(v)));
    }
    bool binary(json::binary_t&) { return false; }  // JSON text has none
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool key(std::string& name) {
        id_next_ = open_.size() == 1 && name == "id";
        slot_ = &(*open_.back())[std::move(name)];
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

    json take_root() { return std::move(root_); }
    const json& id() const { return id_; }

private:
    // Pointers to open containers stay valid: an object's members never move, and an
    // array only grows after its last element, the open one, has been closed.
    json* place(json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    bool value(json&& v) {
        if (id_next_) {
            id_ = usable_id(v) ? v : json();
            id_next_ = false;
        }
        place(std::move(v));
        return true;
    }
    bool open(json&& container) {
        if (open_.size() == max_depth) return false;
        if (id_next_) {
            id_ = json();
            id_next_ = false;
        }
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    LiftedTexts& lifted_;
    json root_;
    std::vector<json*> open_;
    json* slot_ = nullptr;  // where an object's next member goes
    bool id_next_ = false;  // the next value is the request's "id"
    json id_;
};

// Reads a text that begins {"id": <number or short text>, only as far as the number,
// and stops. The number counts only once the parser has gone past it, so a number cut
// short by the end of the text read is not taken for another one.
class LeadingId {
public:
    bool null() { return false; }
    bool boolean(bool) { return false; }
    bool number_integer(json::number_integer_t v) { return take(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return take(json(v)); }
    bool number_float(json::number_float_t v, const std::string&) { return take(json(v)); }
    bool string(std::string& v) { return take(json(std::move(v))); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) {
        if (step_ != Step::object) return false;
        step_ = Step::key;
        return true;
    }
    bool start_array(std::size_t) { return false; }
    bool key(std::string& name) {
        if (step_ == Step::key && name == "id") {
            step_ = Step::value;
            return true;
        }
        confirm();
        return false;
    }
    bool end_object() {
        confirm();
        return false;
    }
    bool end_array() { return false; }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return false; }

    json id;

private:
    enum class Step { object, key, value, after };
    bool take(json&& v) {
        if (step_ != Step::value || !usable_id(v)) return false;
        candidate_ = std::move(v);
        step_ = Step::after;
        return true;
    }
    void confirm() {
        if (step_ == Step::after) id = std::move(candidate_);
    }
    Step step_ = Step::object;
    json candidate_;
};

// Enough for {"id": and a call number of the longest kind, written with escapes.
constexpr std::size_t leading_id_window = 1024;

json leading_id(std::string_view body) {
    const std::string_view start = body.substr(0, leading_id_window);
    LeadingId reader;
    (void)json::sax_parse(start.begin(), start.end(), &reader);
    return std::move(reader.id);
}

// The quick reading: a receipt's 2.8 MB of base64 takes the event parser above some
// 60 ms, character by character; this one reads it in about one. It only ever answers
// for a request that both readers take the same way, and leaves everything else
// (errors, nesting past the limit, raw control bytes, the rare numbers the two read
// differently) to the event parser, which stays the reference.
class QuickReader {
public:
    std::optional<json> read(std::string_view body, LiftedTexts& lifted) {
        // Raw bytes below 0x20 are only legal as blanks between tokens; inside a text
        // this parser lets some through.
        if (std::any_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            return std::nullopt;
        simdjson::dom::element root;
        if (parser_.parse(body.data(), body.size(), true).get(root) != simdjson::SUCCESS) return std::nullopt;
        // Everything that sends the text to the event parser is found before a lifted
        // text is moved into the value, so that the event parser still finds them all.
        if (!taken_alike(root, 0)) return std::nullopt;
        json value;
        convert(root, value, lifted);
        return value;
    }

private:
    // Whether both readers take `element` the same way; `open` counts the containers around it.
    static bool taken_alike(simdjson::dom::element element, std::size_t open) {
        using simdjson::dom::element_type;
        switch (element.type()) {
            case element_type::OBJECT:
                if (open == max_depth) return false;
                for (auto field : simdjson::dom::object(element))
                    if (!taken_alike(field.value, open + 1)) return false;
                return true;
            case element_type::ARRAY:
                if (open == max_depth) return false;
                for (auto item : simdjson::dom::array(element))
                    if (!taken_alike(item, open + 1)) return false;
                return true;
            case element_type::DOUBLE:
                // -0 is an integer to the event parser, and a zero may be an underflow.
                return double(element) != 0;
            default:
                return true;
        }
    }

    static void convert(simdjson::dom::element element, json& out, LiftedTexts& lifted) {
        using simdjson::dom::element_type;
        switch (element.type()) {
            case element_type::OBJECT:
                out = json::object();
                // A repeated name keeps its last value, as in the event parser.
                for (auto field : simdjson::dom::object(element))
                    convert(field.value, out[std::string(field.key)], lifted);
                return;
            case element_type::ARRAY:
                out = json::array();
                for (auto item : simdjson::dom::array(element)) convert(item, out.emplace_back(), lifted);
                return;
            case element_type::STRING: {
                std::string text{std::string_view(element)};
                lifted.fill(text);
                out = std::move(text);
                return;
            }
            case element_type::INT64: {
                // The event parser keeps whole numbers of zero and above unsigned.
                const std::int64_t n = std::int64_t(element);
                out = n >= 0 ? json(static_cast<std::uint64_t>(n)) : json(n);
                return;
            }
            case element_type::UINT64:
                out = std::uint64_t(element);
                return;
            case element_type::DOUBLE:
                out = double(element);
                return;
            case element_type::BOOL:
                out = bool(element);
                return;
            case element_type::NULL_VALUE:
                out = nullptr;
                return;
        }
    }

    simdjson::dom::parser parser_;
};

std::variant<Request, Refusal> decode_call(std::string_view message, std::vector<std::string>& lifted,
                                           QuickReader* quick_reader) {
    const std::size_t newline = message.find('\n');
    const std::string_view body = newline == std::string_view::npos ? std::string_view() : message.substr(newline + 1);
    std::size_t size = message.size();
    for (const auto& text : lifted) size += text.size();
    // Too large for any legal call: not parsed, apart from a look at its first bytes.
    if (size > max_message_bytes || lifted.size() > max_lifted) return Refusal{invalid_request, leading_id(body)};
    if (newline == std::string_view::npos) return Refusal{invalid_request, nullptr};
    for (const auto& text : lifted) {
        if (!simdjson::validate_utf8(text.data(), text.size())) return Refusal{invalid_request, leading_id(body)};
    }

    LiftedTexts placed(lifted);
    json root, id;
    std::optional<json> quick;
    if (quick_reader) quick = quick_reader->read(body, placed);
    if (quick) {
        root = std::move(*quick);
        // The last "id" of the request object, as the event parser notes it.
        if (const auto found = root.is_object() ? root.find("id") : root.end();
            found != root.end() && usable_id(*found))
            id = *found;
    } else {
        Builder builder(placed);
        if (!json::sax_parse(body.begin(), body.end(), &builder)) return Refusal{invalid_request, builder.id()};
        root = builder.take_root();
        id = builder.id();  // null unless the root is an object with a usable "id"
    }
    if (id.is_null()) return Refusal{invalid_request, nullptr};
    if (!placed.all_placed()) return Refusal{invalid_request, std::move(id)};
    const auto command = root.find("cmd");
    if (command == root.end() || !command->is_string()) return Refusal{invalid_request, std::move(id)};

    Request request{std::string(message.substr(0, newline)), std::move(id), std::move(command->get_ref<std::string&>()),
                    json::object()};
    if (auto args = root.find("args"); args != root.end() && !args->is_null()) request.args = std::move(*args);
    return request;
}

}  // namespace

struct RequestReader::Impl {
    QuickReader quick;
};

RequestReader::RequestReader() : impl_(std::make_unique<Impl>()) {}
RequestReader::~RequestReader() = default;

std::variant<Request, Refusal> RequestReader::decode(std::string_view message, std::vector<std::string> lifted) {
    return decode_call(message, lifted, &impl_->quick);
}

std::variant<Request, Refusal> decode_request(std::string_view message, std::vector<std::string> lifted) {
    return RequestReader().decode(message, std::move(lifted));
}

std::variant<Request, Refusal> decode_request_by_events(std::string_view message, std::vector<std::string> lifted) {
    return decode_call(message, lifted, nullptr);
}

}  // namespace qv::bridge
