/*
 * Splits text into words and lays whole pieces out in lines of at most kUsageWidth columns,
 * continuing lines after a given indent.
 */
#include "shell/usage_text.h"

#include <sstream>

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // Whitespace of any kind separates words; an empty or blank text gives no words.
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string Wrap(const std::vector<std::string>& pieces, size_t start, size_t indent) {
    std::string wrapped;
    size_t column = start;
    bool lineStarted = false;
    for (const std::string& piece : pieces) {
        // Breaks only when the line already holds a piece, so a piece wider than the line stands
        // alone instead of being split. Example: at column 70, a 10-column piece needs 70 + 1 + 10
        // = 81 > 80, so it starts a new line.
        if (lineStarted && column + 1 + piece.size() > kUsageWidth) {
            wrapped += '\n';
            wrapped.append(indent, ' ');
            column = indent;
            lineStarted = false;
        }
        if (lineStarted) {
            wrapped += ' ';
            ++column;
        }
        wrapped += piece;
        column += piece.size();
        lineStarted = true;
    }
    return wrapped;
}
