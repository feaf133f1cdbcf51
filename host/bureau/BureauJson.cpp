/*
 * Turns JSON text into a Json tree through a SAX handler, and reads or writes single members by
 * the bureau's lenient rules. The parser calls the handler for each token; the handler places
 * values under the innermost open container and can drop members that a filter refuses. Both
 * public parse functions share one template, and with the keep-all filter the skipping code is
 * compiled out.
 */
#include "BureauJson.h"

#include <charconv>
#include <type_traits>
#include <vector>

namespace bureau {
namespace {

// Every member kept: the parser of every request.
struct TKeepAll {
    bool operator()(std::string_view, std::string_view) const { return true; }
};

// Builds the value like the library's own parser, except for integers that overflow. Members
// that `keep` refuses (by the path of their object and their own name) are left out with all
// they hold.
template <class Keep> class KeepDigitsSax {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    KeepDigitsSax(Json& root, const Keep& keep) : root_(root), keep_(keep) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(number_integer_t v) { return Put(v); }
    bool number_unsigned(number_unsigned_t v) { return Put(v); }
    bool number_float(number_float_t v, const string_t& lexeme) {
        // The library reports an integer beyond 64 bits as a float but passes its original text
        // along. Text without a point or exponent is therefore such an integer:
        // 98765432109876543210 is kept as a string, while 1.5e3 stays a number.
        if (lexeme.find_first_of(".eE") == string_t::npos) return Put(lexeme);
        return Put(v);
    }
    bool string(string_t& v) { return Put(std::move(v)); }
    bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool key(string_t& k) {
        if constexpr (kFiltered) {
            // Inside a left-out container the filter is not asked again; everything there goes
            // with it.
            if (skipping_ > 0) return true;
            if (!keep_(names_.empty() ? std::string_view() : std::string_view(names_.back()), k)) {
                skipNext_ = true;
                return true;
            }
        }
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    static constexpr bool kFiltered = !std::is_same_v<Keep, TKeepAll>;

    // Whether the value now starting is left out.
    bool Skipped() {
        if constexpr (!kFiltered) return false;
        if (skipping_ > 0) return true;
        if (!skipNext_) return false;
        // The refusal covers one value only, so the flag is cleared as soon as that value starts.
        skipNext_ = false;
        return true;
    }
    // Returns where the value now sits in the tree, because Open needs that address for the stack.
    // A parent gains no new element while its child is open, so the pointers on the stack stay
    // valid.
    Json* Place(Json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        // When a name is repeated within an object, the later value replaces the earlier one.
        Json& slot = parent[key_];
        slot = std::move(v);
        return &slot;
    }
    bool Put(Json&& v) {
        if (!Skipped()) Place(std::move(v));
        return true;
    }
    bool Open(Json&& container) {
        if (Skipped()) {
            // Counts nesting depth inside what is left out. For a refused member {"b":[1]} it goes
            // to 1 at the object, 2 at the array and back to 0 at the two ends.
            ++skipping_;
            return true;
        }
        if constexpr (kFiltered) {
            // "" for the whole text, then "/member" for a member and "[]" for an array's element.
            if (stack_.empty())
                names_.emplace_back();
            else if (stack_.back()->is_array())
                names_.push_back(names_.back() + "[]");
            else
                names_.push_back(names_.back() + "/" + key_);
        }
        stack_.push_back(Place(std::move(container)));
        return true;
    }
    bool Close() {
        if constexpr (kFiltered) {
            // This end belongs to a container that was never put on the stack, so neither stack_
            // nor names_ may be popped.
            if (skipping_ > 0) {
                --skipping_;
                return true;
            }
            names_.pop_back();
        }
        stack_.pop_back();
        return true;
    }

    Json& root_;
    const Keep& keep_;
    // The open containers, outermost first. When filtering, names_ holds the path of each at the
    // same position.
    std::vector<Json*> stack_;
    std::vector<std::string> names_;
    string_t key_;
    bool skipNext_ = false;
    int skipping_ = 0;
};

template <class Keep> std::optional<Json> Parse(std::string_view text, const Keep& keep) {
    Json root;
    KeepDigitsSax<Keep> sax(root, keep);
    // The last two arguments refuse text after the JSON value and let comments pass.
    if (!Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true, true))
        return std::nullopt;
    return root;
}

} // namespace

std::optional<Json> ParseJson(std::string_view text) {
    return Parse(text, TKeepAll());
}

std::optional<Json> ParseJsonKeeping(std::string_view text, TJsonKeep keep) {
    return Parse(text, keep);
}

std::string AsText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

std::string TextOf(const Json& object, const char* key) {
    if (!object.is_object()) return "";
    auto it = object.find(key);
    return it == object.end() ? "" : AsText(*it);
}

rtl::Currency AsAmount(const Json& value) {
    // Beyond 64 bits an integer is read as the double it is, which is out of range.
    if (value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX)
        return rtl::Currency::FromDouble(value.get<double>());
    if (value.is_number_integer()) return rtl::Currency::FromInt(value.get<int64_t>());
    if (value.is_number()) return rtl::Currency::FromDouble(value.get<double>());
    if (!value.is_string()) return {};
    const std::string& s = value.get_ref<const std::string&>();
    double d = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // The whole text has to be a number: "12.5" gives 12.5, while "", " 12.5" and "12.5x" give 0.
    if (ec != std::errc() || end != s.data() + s.size()) return {};
    return rtl::Currency::FromDouble(d);
}

rtl::Currency AmountOf(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it == object.end() ? rtl::Currency() : AsAmount(*it);
}

std::string DumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json AmountJson(rtl::Currency value) {
    // A whole amount goes out as an integer, because a double would be written with a trailing
    // ".0": 100 stays 100, and 100.50 becomes 100.5.
    if (value.Raw() % rtl::Currency::kScale == 0) return value.Raw() / rtl::Currency::kScale;
    return value.ToDouble();
}

} // namespace bureau
