/*
 * Splits settings-file bytes into lines that keep their own line ends, so render() gives back
 * every byte that set() did not touch. After each parse() or added line, index() rebuilds the map
 * from upper-cased section names to their header, last non-blank line and key lines, along with
 * the total length. find() and set() look names up in that map. set() edits one line in place when
 * the key exists; otherwise it inserts a line and reindexes.
 */
#include "platform/ProfileText.h"

#include "platform/Cp1250.h"

namespace platform {

namespace {

// Only blanks and tabs are trimmed; a line of nothing else gives an empty string.
std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Any line whose first non-blank character is '[' is a section line, even without a ']'. Its name
// runs to the first ']' or to the end, so "[ Main ] x" gives "Main".
bool sectionOf(const std::string& line, std::string& name)
{
    std::string t = trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key ends at the first '=', so "a = b=c" gives the key "a" and the value "b=c".
bool keyOf(const std::string& line, std::string& key, std::string& value)
{
    std::string t = trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return false;
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

} // namespace

// With no CR or LF, find_first_of gives npos and the whole string is kept.
std::string ProfileText::oneLine(const std::string& s) { return s.substr(0, s.find_first_of("\r\n")); }

bool ProfileText::heldNames(std::string& section, std::string& key)
{
    // Cut at a line break or at `stop`, then trimmed; a name that is so
    // already (most are) stays as it is.
    auto hold = [](std::string& name, char stop) {
        size_t end = 0, begin = 0;
        while (end < name.size() && name[end] != '\r' && name[end] != '\n' && name[end] != stop)
            ++end;
        while (begin < end && (name[begin] == ' ' || name[begin] == '\t'))
            ++begin;
        while (end > begin && (name[end - 1] == ' ' || name[end - 1] == '\t'))
            --end;
        // Copies only when something was cut, so most names are left untouched.
        if (begin != 0 || end != name.size())
            name = name.substr(begin, end - begin);
    };
    hold(section, ']');
    hold(key, '=');
    return key.empty() || (key[0] != ';' && key[0] != '[');
}

void ProfileText::parse(const std::string& bytes)
{
    lines.clear();
    size_t i = 0;
    while (i < bytes.size()) {
        size_t nl = bytes.find('\n', i);
        Line line;
        // A last line without LF keeps an empty end, and bytes ending in LF give no empty line
        // after it.
        if (nl == std::string::npos) {
            line.text = bytes.substr(i);
            i = bytes.size();
        } else {
            line.text = bytes.substr(i, nl - i);
            line.end = "\n";
            i = nl + 1;
        }
        // A CR before the LF moves into the end. A lone CR ending the last line moves there as
        // well.
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r" + line.end;
        }
        lines.push_back(std::move(line));
    }
    index();
}

std::string ProfileText::render() const
{
    std::string bytes;
    bytes.reserve(length);
    for (const Line& l : lines)
        bytes.append(l.text).append(l.end);
    return bytes;
}

void ProfileText::index()
{
    sections.clear();
    length = 0;
    Section* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        length += lines[i].text.size() + lines[i].end.size();
        std::string name, key, value;
        if (sectionOf(lines[i].text, name)) {
            // A repeated section name is not added, and `current` becomes null, so its lines are
            // skipped until the next new section.
            auto added = sections.emplace(upperCp1250(name), Section{i, {}});
            current = added.second ? &added.first->second : nullptr;
            continue;
        }
        if (!current)
            continue;
        // Comment lines count as non-blank, so a key added later goes after them but before
        // trailing blank lines.
        if (!trim(lines[i].text).empty())
            current->last = i;
        if (keyOf(lines[i].text, key, value))
            current->keys.emplace(upperCp1250(key), i);
    }
}

bool ProfileText::find(std::string section, std::string key, std::string& value) const
{
    if (!heldNames(section, key))
        return false;
    auto s = sections.find(upperCp1250(section));
    if (s == sections.end())
        return false;
    auto k = s->second.keys.find(upperCp1250(key));
    std::string name;
    // The stored line is parsed again to get its value.
    if (k == s->second.keys.end() || !keyOf(lines[k->second].text, name, value))
        return false;
    // "\"x\"" gives x; a lone quote character is shorter than two and stays as it is.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    return true;
}

bool ProfileText::set(const std::string& section, const std::string& key, const std::string& text)
{
    auto s = sections.find(upperCp1250(section));
    if (s != sections.end()) {
        auto k = s->second.keys.find(upperCp1250(key));
        if (k != s->second.keys.end()) {
            // The key is the same name in other letters: the line still
            // parses to it, and the index holds.
            Line& line = lines[k->second];
            if (line.text == text)
                return false;
            // When the new text is shorter, the size_t difference wraps around, but the sum still
            // comes out right.
            length += text.size() - line.text.size();
            line.text = text;
            return true;
        }
    }
    size_t last;
    if (s == sections.end()) {
        // The new header's index becomes `last`, so the key line goes right after it.
        last = lines.size();
        lines.push_back(Line{"[" + section + "]", "\r\n"});
    } else {
        last = s->second.last;
    }
    // Only a line feed ends a line for the reader: a last line that ends in
    // a lone CR (or in nothing) gets a whole line end before the new line.
    if (lines[last].end.find('\n') == std::string::npos)
        lines[last].end = "\r\n";
    lines.insert(lines.begin() + std::ptrdiff_t(last) + 1, Line{text, "\r\n"});
    // The line before a new section ends, whatever the file had.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].end.find('\n') == std::string::npos)
            lines[i].end = "\r\n";
    // The insert shifted every later line's number, so the index and the length are rebuilt.
    index();
    return true;
}

} // namespace platform
