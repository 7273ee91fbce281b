import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombrel

// Route "/SendProxy": paste a Telegram proxy link, optionally add contacts, and send it to
// the community list. The link is checked on every keystroke; Send waits for a valid one.
PushedPage {
    id: screen

    readonly property alias form: form
    readonly property alias resultDialog: resultDialog
    readonly property alias sendingDialog: sendingDialog

    function send() {
        if (!form.valid)
            return
        screen.forceActiveFocus()
        form.send()
    }

    title: Tr.t("more.submitProxy")

    SubmitProxyForm {
        id: form
        onSendingChanged: sending ? sendingDialog.open() : sendingDialog.close()
        onFinished: (ok, messageKey) => resultDialog.show(Tr.t(messageKey))
    }
    SendingDialog { id: sendingDialog; objectName: "sendingDialog"; message: Tr.t("proxy.sending") }
    OutcomeDialog { id: resultDialog; objectName: "resultDialog" }

    // Header: badge with the upload icon beside the title and the explanation.
    RowLayout {
        width: parent.width
        spacing: 14
        Rectangle {
            Layout.preferredWidth: 52
            Layout.preferredHeight: 52
            Layout.alignment: Qt.AlignTop
            radius: 26
            color: Theme.withAlpha(Theme.primary, 0.14)
            MaterialIcon {
                anchors.centerIn: parent
                name: "cloud_upload"
                size: 26
                color: Theme.primary
            }
        }
        Column {
            Layout.fillWidth: true
            spacing: 4
            OmbrelText {
                width: parent.width
                textStyle: "titleLarge"
                text: Tr.t("proxy.heroTitle")
                horizontalAlignment: Text.AlignLeft
            }
            OmbrelText {
                width: parent.width
                textStyle: "bodyMedium"
                text: Tr.t("proxy.heroSubtitle")
                horizontalAlignment: Text.AlignLeft
            }
        }
    }

    FieldCaption { width: parent.width; text: Tr.t("proxy.linkLabel") }
    FormTextArea {
        id: linkField
        objectName: "linkField"
        width: parent.width
        minLines: 1
        maxLines: 3
        hint: Tr.t("proxy.linkHint")
        label: Tr.t("proxy.linkLabel")
        leadingIcon: "link"
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhMultiLine | Qt.ImhUrlCharactersOnly
        onTextChanged: form.link = text
        // Follows the form too, which clears itself after a successful send.
        Connections {
            target: form
            function onLinkChanged() { if (linkField.text !== form.link) linkField.text = form.link }
        }
        trailingIcon: form.linkState === SubmitProxyForm.Valid ? "check_circle"
                    : form.linkState === SubmitProxyForm.Invalid ? "error_outline" : ""
        // The inks of the status colours: the status colours themselves fail 4.5:1 on the
        // light page and field.
        trailingColor: form.valid ? Theme.goodText : Theme.errorText
    }
    OmbrelText {
        objectName: "linkStateText"
        visible: form.linkState !== SubmitProxyForm.Empty
        width: parent.width
        topPadding: 6
        textStyle: "bodySmall"
        color: form.valid ? Theme.goodText : Theme.errorText
        text: form.valid ? Tr.t("proxy.linkValid") : Tr.t("proxy.linkInvalid")
        horizontalAlignment: Text.AlignLeft
    }

    FieldCaption { width: parent.width; text: Tr.t("proxy.emailLabel") }
    IconTextField {
        id: emailField
        objectName: "emailField"
        width: parent.width
        leadingIcon: "mail_outline"
        hint: Tr.t("proxy.emailHint")
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onTextChanged: form.email = text
        // Follows the form too, which clears itself after a successful send.
        Connections {
            target: form
            function onEmailChanged() { if (emailField.text !== form.email) emailField.text = form.email }
        }
    }

    FieldCaption { width: parent.width; text: Tr.t("proxy.telegramIdLabel") }
    IconTextField {
        id: telegramIdField
        objectName: "telegramIdField"
        width: parent.width
        leadingIcon: "alternate_email"
        hint: Tr.t("proxy.telegramIdHint")
        onTextChanged: form.telegramId = text
        // Follows the form too, which clears itself after a successful send.
        Connections {
            target: form
            function onTelegramIdChanged() { if (telegramIdField.text !== form.telegramId) telegramIdField.text = form.telegramId }
        }
    }

    Item { width: 1; height: 24 }
    FilledButton {
        objectName: "sendButton"
        width: parent.width
        iconName: "send"
        directionalIcon: true
        text: Tr.t("proxy.send")
        enabled: form.valid && !form.sending
        onClicked: screen.send()
    }
}
