/*
 * Parses the text of an SVG into a tree of SvgElement nodes and answers searches over it by class
 * and title. The parser is a recursive descent over a small part of XML: an optional declaration,
 * then one root element with double-quoted attributes, text and children. A failure travels up as
 * a null pointer with its reason in error, and no partial tree is kept. Comments and a DOCTYPE are
 * refused, since a name must follow the opening bracket.
 */
#include "SvgDocument.h"

#include <cctype>
#include <sstream>

namespace quarnel::test {

namespace {

// Replaces the five named entities and refuses others, numeric ones included. On failure it sets
// good to false and returns what it has so far; it never sets good to true, so the caller must.
std::string decoded(const std::string& text, bool& good) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        // An ampersand without a semicolon gives an empty name here, which matches no entity and
        // so fails below.
        const std::string entity = end == std::string::npos ? "" : text.substr(i + 1, end - i - 1);
        if (entity == "amp") {
            out += '&';
        } else if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else {
            good = false;
            return out;
        }
        // Leaves i on the semicolon for the loop to step over: in a&lt;b, i goes from 1 to 4 and
        // then to 5, the b.
        i = end;
    }
    return out;
}

// The methods share the position at: each starts reading there and leaves it behind what it has
// consumed.
class Parser {
public:
    explicit Parser(const std::string& source) : text(source) {}

    std::unique_ptr<SvgElement> document(std::string& error) {
        skipSpace();
        // compare() shortens its range at the end of the text and throws only for a start beyond
        // it, so at may equal the size but never exceed it.
        if (text.compare(at, 5, "<?xml") == 0) {
            at = text.find("?>", at);
            if (at == std::string::npos) {
                error = "unclosed declaration";
                return nullptr;
            }
            at += 2;
        }
        skipSpace();
        auto root = element(error);
        skipSpace();
        if (root && at != text.size()) {
            error = "text after the root element at " + std::to_string(at);
            return nullptr;
        }
        return root;
    }

private:
    void skipSpace() {
        // The cast is needed because isspace() is undefined for negative values, which bytes above
        // 127 can be as plain char.
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    }
    // Returns an empty string and does not move when no name stands here; the callers take that
    // for an error.
    std::string name() {
        const std::size_t start = at;
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '-' ||
                                    text[at] == '_' || text[at] == ':' || text[at] == '.')) {
            ++at;
        }
        return text.substr(start, at - start);
    }
    // Reads one element from its opening bracket to just past its end, calling itself for
    // children, so the depth of recursion is the depth of nesting.
    std::unique_ptr<SvgElement> element(std::string& error) {
        if (at >= text.size() || text[at] != '<') {
            error = "an element expected at " + std::to_string(at);
            return nullptr;
        }
        ++at;
        auto node = std::make_unique<SvgElement>();
        node->name = name();
        if (node->name.empty()) {
            error = "an element without a name at " + std::to_string(at);
            return nullptr;
        }
        for (;;) {
            skipSpace();
            if (text.compare(at, 2, "/>") == 0) {
                at += 2;
                return node;
            }
            if (at < text.size() && text[at] == '>') {
                ++at;
                break;
            }
            const std::string key = name();
            skipSpace();
            if (key.empty() || at >= text.size() || text[at] != '=') {
                error = "a bad attribute at " + std::to_string(at);
                return nullptr;
            }
            ++at;
            skipSpace();
            if (at >= text.size() || text[at] != '"') {
                error = "an unquoted attribute at " + std::to_string(at);
                return nullptr;
            }
            // The value ends at the next quote, so a quote inside it has to be written as an
            // entity.
            const std::size_t end = text.find('"', at + 1);
            if (end == std::string::npos) {
                error = "an unclosed attribute";
                return nullptr;
            }
            bool good = true;
            const std::string value = decoded(text.substr(at + 1, end - at - 1), good);
            // A repeated key has to be caught before the assignment, which would silently
            // overwrite the first value.
            if (!good || node->attributes.count(key) != 0) {
                error = "a bad or repeated attribute " + key;
                return nullptr;
            }
            node->attributes[key] = value;
            at = end + 1;
        }
        for (;;) {
            const std::size_t next = text.find('<', at);
            if (next == std::string::npos) {
                error = "element " + node->name + " is not closed";
                return nullptr;
            }
            bool good = true;
            // The pieces between children are joined: for a<b>x</b>c inside an element, its text
            // is ac, and x belongs to the child.
            node->text += decoded(text.substr(at, next - at), good);
            if (!good) {
                error = "an unknown entity in " + node->name;
                return nullptr;
            }
            at = next;
            if (text.compare(at, 2, "</") == 0) {
                at += 2;
                // name() has to run first, as it moves at to the character that the other two
                // conditions look at.
                if (name() != node->name || at >= text.size() || text[at] != '>') {
                    error = "element " + node->name + " closed by another";
                    return nullptr;
                }
                ++at;
                return node;
            }
            auto child = element(error);
            if (!child) {
                return nullptr;
            }
            node->children.push_back(std::move(child));
        }
    }

    // A reference, so the source string must outlive the parser; the nodes hold copies and do not
    // depend on it.
    const std::string& text;
    std::size_t at = 0;
};

} // namespace

// Compares whole words of the class attribute, so problem does not match an element whose class is
// problem-zone.
bool SvgElement::hasClass(const std::string& cls) const {
    std::istringstream classes(attribute("class"));
    std::string each;
    while (classes >> each) {
        if (each == cls) {
            return true;
        }
    }
    return false;
}

// Looks at direct children only and takes the first title, so the tooltip of a nested element is
// not mistaken for this one's.
std::string SvgElement::title() const {
    for (const auto& child : children) {
        if (child->name == "title") {
            return child->text;
        }
    }
    return "";
}

// The pointers returned belong to the tree and are valid only as long as it lives.
std::vector<const SvgElement*> SvgElement::withClass(const std::string& cls) const {
    std::vector<const SvgElement*> found;
    collect([&cls](const SvgElement& e) { return e.hasClass(cls); }, found);
    return found;
}

SvgDocument::SvgDocument(const std::string& text) {
    Parser parser(text);
    root = parser.document(error);
    // A root of another name leaves an error but keeps the tree.
    if (root && root->name != "svg") {
        error = "the root element is " + root->name;
    }
}

} // namespace quarnel::test
