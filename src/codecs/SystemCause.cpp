/*
 * Translates errno values into German phrases for messages, with one phrase for codes that mean
 * the same to a user.
 */
#include "codecs/SystemCause.h"

#include <cerrno>

namespace orlenta {

std::string systemCause(int error) {
    switch (error) {
        case ENOENT:
            return "Datei oder Ordner nicht gefunden";
        case ENOTDIR:
            return "ein Teil des Pfades ist kein Ordner";
        case EISDIR:
            return "dort steht ein Ordner";
        case ELOOP:
            return "zu viele symbolische Links hintereinander";
        case ENAMETOOLONG:
            return "der Name ist zu lang";
        case EACCES:
        case EPERM:
            return "keine Berechtigung";
        case EROFS:
            return "der Datenträger ist schreibgeschützt";
        // A full disk and an exhausted quota both leave no room for the data.
        case ENOSPC:
        case EDQUOT:
            return "kein Platz mehr auf dem Datenträger";
        // EFBIG arises while writing past the largest size allowed, EOVERFLOW for an existing file
        // whose size does not fit the type used for it; hence "wird" here and "ist" below.
        case EFBIG:
            return "die Datei wird zu groß";
        case EOVERFLOW:
            return "die Datei ist zu groß";
        case ETXTBSY:
            return "die Datei wird gerade als Programm ausgeführt";
        case EBUSY:
            return "die Datei oder das Gerät ist belegt";
        case EMFILE:
        case ENFILE:
            return "zu viele offene Dateien";
        case ENOMEM:
            return "zu wenig Arbeitsspeicher";
        case ENXIO:
        case ENODEV:
            return "das Gerät ist nicht vorhanden";
        case EIO:
            return "Ein-/Ausgabefehler";
        default:
            // The number is kept so that an unlisted cause can still be looked up.
            return "Systemfehler " + std::to_string(error);
    }
}

}  // namespace orlenta
