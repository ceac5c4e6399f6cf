// Parsing outside JSON with a depth cap, and lenient lookups into the parsed tree.
#include "Foundation/JSONValue.hpp"

namespace tw {
namespace detail {
namespace {

// The library's own tree builder with a depth count in front: returning false from a start event
// stops the parse at once, before the deep part is read, let alone built.
template <class Tree> class DepthCappedBuilder : public nlohmann::detail::json_sax_dom_parser<Tree> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Tree>;
    // The false turns off the library's exceptions, so malformed text is recorded in the builder
    // and makes the parse return false instead of throwing.
    explicit DepthCappedBuilder(Tree& root)
        : Base(root, false) {}

    // The container being opened is counted before the test, and arrays share the counter: 256
    // open levels pass, while the 257th is refused without reaching the base builder.
    bool start_object(std::size_t elements) {
        return ++depth_ <= JSONValue::maximumDepth && Base::start_object(elements);
    }
    // Undoes the matching start, so siblings do not add up: "[[],[]]" peaks at depth 2, not 3.
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t elements) {
        return ++depth_ <= JSONValue::maximumDepth && Base::start_array(elements);
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }

private:
    std::size_t depth_ = 0;
};

template <class Tree> std::optional<Tree> parseCapped(std::string_view text) {
    Tree root;
    DepthCappedBuilder<Tree> builder(root);
    // The builder is passed as its own type because the library resolves the events at compile
    // time; through a base pointer the depth checks would be skipped. The flags reject text after
    // the value and reject comments.
    const bool parsed =
        Tree::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false);
    // A depth refusal never reaches the base builder and so leaves is_errored() false; only the
    // parse result reveals it.
    if (!parsed || builder.is_errored()) {
        return std::nullopt;
    }
    return root;
}

} // namespace

std::optional<nlohmann::json> parseJSON(std::string_view text) {
    return parseCapped<nlohmann::json>(text);
}

std::optional<nlohmann::ordered_json> parseOrderedJSON(std::string_view text) {
    return parseCapped<nlohmann::ordered_json>(text);
}

} // namespace detail

JSONValue::JSONValue()
    : JSONValue(nlohmann::json()) {}

JSONValue::JSONValue(nlohmann::json value) {
    auto root = std::make_shared<const nlohmann::json>(std::move(value));
    // Take the address before the move below empties the local pointer. The tree stays put on the
    // heap, so node_ remains valid while root_ is held.
    node_ = root.get();
    root_ = std::move(root);
}

std::optional<JSONValue> JSONValue::parse(std::string_view text) {
    std::optional<nlohmann::json> tree = detail::parseJSON(text);
    if (!tree) {
        return std::nullopt;
    }
    return JSONValue(std::move(*tree));
}

// The result is borrowed from the tree root_ owns, so callers pair it with root_ when making a
// handle.
const nlohmann::json* JSONValue::member(std::string_view key) const {
    if (!node_->is_object()) {
        return nullptr;
    }
    const auto found = node_->find(key);
    if (found == node_->end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::optional<JSONValue> JSONValue::value(std::string_view key) const {
    if (const nlohmann::json* found = member(key)) {
        // The child shares ownership of the whole tree, so it may outlive this handle and no
        // subtree is copied.
        return JSONValue(root_, found);
    }
    return std::nullopt;
}

std::optional<JSONValue> JSONValue::object(std::string_view key) const {
    if (const nlohmann::json* found = member(key); found != nullptr && found->is_object()) {
        return JSONValue(root_, found);
    }
    return std::nullopt;
}

std::optional<std::vector<JSONValue>> JSONValue::arrayOfObjects() const {
    if (!node_->is_array()) {
        return std::nullopt;
    }
    std::vector<JSONValue> elements;
    elements.reserve(node_->size());
    for (const nlohmann::json& element : *node_) {
        if (!element.is_object()) {
            // One misfit discards the whole result: [{}, 1] gives absent, whereas [] gives an
            // empty vector.
            return std::nullopt;
        }
        elements.push_back(JSONValue(root_, &element));
    }
    return elements;
}

std::optional<std::vector<JSONValue>> JSONValue::arrayOfObjects(std::string_view key) const {
    if (const nlohmann::json* found = member(key)) {
        return JSONValue(root_, found).arrayOfObjects();
    }
    return std::nullopt;
}

std::optional<std::string> JSONValue::string(std::string_view key) const {
    if (const nlohmann::json* found = member(key); found != nullptr && found->is_string()) {
        return found->get_ref<const std::string&>();
    }
    return std::nullopt;
}

std::optional<double> JSONValue::number(std::string_view key) const {
    if (const nlohmann::json* found = member(key); found != nullptr && found->is_number()) {
        // Integers are converted too, and above 2^53 they may round: 9007199254740993 becomes
        // 9007199254740992.
        return found->get<double>();
    }
    return std::nullopt;
}

} // namespace tw
