#pragma once

// Log lines go to stderr. Run by systemd (JOURNAL_STREAM set), each line
// starts with its syslog priority ("<6>" info, "<4>" warning, "<3>" error)
// so the journal files it at that level; otherwise it starts with the time.
// A QT_MESSAGE_PATTERN from the environment wins over both.
void SetUpServiceLog();
