#pragma once
#include <QByteArray>
#include <QString>

// Saving a whole file so that it is never left half-written: the bytes go
// into a temporary file beside the target, reach the disk, and only then
// take the target's place. On any failure (a full disk, a file size limit, a
// folder that cannot be written) the old file stays as it was and the reason
// is the system's own ("No space left on device").
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* reason);

// Removes the temporaries a save of `path` left behind when its process was
// killed mid-save: files named as the target plus "." and six letters of
// mixed case (the form the temporaries take), not written to for a while
// (so a save in flight in another process is left alone). Returns how many
// were removed.
int RemoveStaleSaveTemporaries(const QString& path);
