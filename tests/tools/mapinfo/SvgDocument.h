// A small XML reader for the plan tests: parses a whole SVG document into a tree of elements with
// their attributes and text, and fails the parse (ok false) on anything malformed, so a test of
// the plan also checks that it is well-formed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quarnel::test {

struct SvgElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text; // the character data directly inside, entities decoded
    std::vector<std::unique_ptr<SvgElement>> children;

    std::string attribute(const std::string& key) const {
        const auto found = attributes.find(key);
        return found != attributes.end() ? found->second : std::string();
    }
    // Whether the class attribute lists this class.
    bool hasClass(const std::string& cls) const;
    // The text of the first <title> child, or "".
    std::string title() const;
    // Every element below this one (not itself), depth first, that passes the test.
    template <class Test> void collect(Test test, std::vector<const SvgElement*>& found) const {
        for (const auto& child : children) {
            if (test(*child)) {
                found.push_back(child.get());
            }
            child->collect(test, found);
        }
    }
    // Every element below with this class.
    std::vector<const SvgElement*> withClass(const std::string& cls) const;
};

class SvgDocument {
public:
    explicit SvgDocument(const std::string& text);
    bool ok() const { return root != nullptr && error.empty(); }
    const std::string& why() const { return error; }
    const SvgElement& top() const { return *root; }

private:
    std::unique_ptr<SvgElement> root;
    std::string error;
};

} // namespace quarnel::test
