#pragma once

#include <persistence/KeelstoneExport.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace keelstone {

// The letter of a code 0 to 51 (A to Z, then a to z) and back; exact inverses.
[[nodiscard]] KEELSTONE_EXPORT char letterForCode(unsigned char code);
// The code of a letter, or -1 for any other character.
[[nodiscard]] KEELSTONE_EXPORT int codeForLetter(char letter);

// Codes bytes and texts with a password the caller holds, and writes bytes as a text of
// ASCII letters and digits. A text carries a one-byte checksum that tells on decoding
// whether the password was right. This hides a text from casual reading; it is no
// protection against anyone who wants to read it. Nothing here raises: every failure is
// answered with nothing. No state.
class KEELSTONE_EXPORT FBStringCoder
{
public:
    FBStringCoder() = delete;

    // The signed low byte of the sum of the text's UTF-16 units.
    [[nodiscard]] static int checkSum(const QString &s);
    // "<text>_<checksum>".
    [[nodiscard]] static QString stringPlusCheckSum(const QString &s);
    // The text before the last "_" when its checksum matches the number after it.
    [[nodiscard]] static std::optional<QString> stringMinusCheckSum(const QString &s);

    // Letters stand for themselves; every other byte is a class digit and a letter.
    [[nodiscard]] static QString stringRepresentationFromData(const QByteArray &bytes);
    [[nodiscard]] static std::optional<QByteArray> dataFromStringRepresentation(const QString &s);

    // Nothing for empty bytes or an empty password.
    [[nodiscard]] static std::optional<QByteArray> encodeData(const QByteArray &bytes,
                                                              const QString &password);
    [[nodiscard]] static std::optional<QByteArray> decodeData(const QByteArray &bytes,
                                                              const QString &password);

    [[nodiscard]] static std::optional<QString> encodedString(const QString &s,
                                                              const QString &password);
    [[nodiscard]] static std::optional<QString> decodedString(const QString &s,
                                                              const QString &password);
};

} // namespace keelstone
