#pragma once
// Where the find bar stands among the matches of its text, and how it says so.

#include <string>

namespace qv::find {

class Position {
public:
    // A new search: the first match is shown, when there is one.
    void found(unsigned total);
    // The engine moved to the next or the previous match, round at the ends.
    void next();
    void previous();
    // Nothing searched for.
    void clear();

    // "2 de 5", "Nenhum resultado", or nothing while no text is searched.
    [[nodiscard]] std::string text() const;

private:
    bool searched_ = false;
    unsigned current_ = 0;
    unsigned total_ = 0;
};

}  // namespace qv::find
