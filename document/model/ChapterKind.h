#pragma once

namespace tessaline {

// The kinds of a book's chapters, as stored in a chapter's "kind"; a missing kind is normal.
enum ChapterKind : int
{
    NORMALCHAPTERKIND = 0,
    FRONTMATTERCHAPTERKIND = 1,
    BACKMATTERCHAPTERKIND = 2,
    PARTCHAPTERKIND = 3,
    APPENDIXCHAPTERKIND = 4
};

} // namespace tessaline
