#pragma once
// Answers that a worker's question gets from its dialog: the message box's
// button codes, and the segment chosen in the bifurcation dialog. Shared by the
// sync, calibration and firmware update workers and their pages.

#include <QString>
#include <QtGlobal>

namespace DialogAnswer {

// The toolkit's message-box button values; 0 while no answer has come.
enum Code : int { None = 0, Ok = 0x400, Yes = 0x4000, No = 0x10000, Cancel = 0x400000 };

// The answer a code carries, or None for a code that is none of the four.
Code fromCode(int code);
// Whether the answer lets the question's work go on: Ok and Yes.
bool accepts(int code);

// The choice text of the bifurcation dialog: the PAN identifier and the segment's short PAN
// identifier, two hexadecimal fields separated by a comma. False (outputs untouched) when the
// text is not of that form or the short identifier does not fit in 16 bits.
bool parseBifurcationChoice(const QString& choice, quint64& panId, quint16& shortPanId);

}  // namespace DialogAnswer
