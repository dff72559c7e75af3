#pragma once
// The text of a settings file in the Windows ini form, parsed: "[section]"
// lines, then "key=value" lines. Section and key names match ignoring case
// (code page 1250); names and values are trimmed of blanks and tabs, and a
// value inside a pair of matching quotes loses them. Lines beginning with
// ';' are comments. Only the first section of a name counts, and in it the
// first line of a key. A change sets one line and keeps every other byte.
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class ProfileText {
public:
    // A value or name ends at its first line break: what follows a CR or
    // LF would otherwise become lines of the file of its own (another
    // section, a key the title never set).
    static std::string oneLine(const std::string& s);
    // The names as a line of the file gives them back, the one rule for a
    // write and a read: cut at a line break, and, as the file is read, a
    // section at its first ']' and a key at its first '=', both trimmed.
    // False for a key that would begin a comment or a section line (';',
    // '['): the file cannot hold it.
    static bool heldNames(std::string& section, std::string& key);

    void parse(const std::string& bytes);
    // The value of a key, without its quotes; false when missing. The
    // names are taken as heldNames() gives them.
    bool find(std::string section, std::string key, std::string& value) const;
    // Puts the line `text` ("key=value") for the key, replacing its line or
    // adding it at the end of its section; a missing section is added at
    // the end. New lines end in CR LF. False when the line was there already.
    bool set(const std::string& section, const std::string& key, const std::string& text);
    std::string render() const;
    size_t size() const { return length; } // of what render() gives

private:
    struct Line {
        std::string text; // without its line end
        std::string end;  // "\r\n", "\n" or empty for a last line without one
    };
    // The first section of a name: its last non-blank line (the header
    // when there is none) and the line of each key's first occurrence, by
    // upper-case name.
    struct Section {
        size_t last;
        std::unordered_map<std::string, size_t> keys;
    };

    void index();

    std::vector<Line> lines;
    std::unordered_map<std::string, Section> sections;
    size_t length = 0;
};

} // namespace platform
