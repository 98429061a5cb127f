#pragma once
// The netmask choice of the two static addressing dialogs: a prompt, then the
// contiguous masks of prefix lengths 1 to 30, shortest prefix first.

class QComboBox;
class QString;

// Clears the box and fills it, the prompt selected.
void fillNetmaskTable(QComboBox* combo);
// The prompt's text, "--- Select ---".
QString netmaskPrompt();
