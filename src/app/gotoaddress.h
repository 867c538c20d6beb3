#ifndef GOTOADDRESS_H
#define GOTOADDRESS_H

#include <QString>

// What the Go to Address dialog takes, read without any widget. Plain digits are hex, as
// every address the window shows (address column, status bar) is; 0x1F0 and 1F0h are hex
// too. Decimal is written with a leading # (#496). A leading + or - counts from the cursor
// in either notation (+10, -0x10, +#16). Spaces around the text are ignored; case is not
// significant.
namespace GoToAddress {

enum class Error
{
    None,
    Empty,
    NotANumber,
    TooLarge,      // more digits than any document has addresses
    BeforeStart,   // a step back past address 0
    PastEnd,       // at or after the document's end
    EmptyDocument, // nowhere to go
};

struct Target
{
    Error error = Error::None;
    qint64 address = -1; // the byte to go to when error is None, else where the text points
                         // (-1 when it points nowhere)
};

// The byte that text names in a document of size bytes with the cursor on byte cursor.
Target parse(const QString &text, qint64 cursor, qint64 size);

} // namespace GoToAddress

#endif // GOTOADDRESS_H
