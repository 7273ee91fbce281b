pragma Singleton
import QtQuick
import Ombrel

// Screen texts by translation key. A binding that calls t() re-evaluates when the
// language changes, because t() reads `revision`.
QtObject {
    readonly property string locale: LocaleController.locale
    readonly property bool rtl: LocaleController.isRtl
    readonly property int revision: LocaleController.revision

    function t(key, params) {
        void revision
        return LocaleController.text(key, params === undefined ? {} : params)
    }

    // A number (or a text with numbers) in the digits of the current language, the same
    // digits the translated texts around it use.
    function digits(n) {
        void revision
        return LocaleController.digits(String(n))
    }
}
