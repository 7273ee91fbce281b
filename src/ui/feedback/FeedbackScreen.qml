import QtQuick
import QtQuick.Controls
import Ombrel

// Route "/Feedback": a free-text message to the service with an optional contact. Send is
// enabled once the trimmed message has at least eight characters.
PushedPage {
    id: screen

    readonly property alias form: form
    readonly property alias resultDialog: resultDialog
    readonly property alias sendingDialog: sendingDialog

    function send() {
        if (!form.canSend)
            return
        screen.forceActiveFocus()
        form.send()
    }

    title: Tr.t("more.feedback")

    FeedbackForm {
        id: form
        onSendingChanged: sending ? sendingDialog.open() : sendingDialog.close()
        onFinished: (ok, messageKey) => resultDialog.show(Tr.t(messageKey))
    }
    SendingDialog { id: sendingDialog; objectName: "sendingDialog"; message: Tr.t("feedback.sending") }
    OutcomeDialog { id: resultDialog; objectName: "resultDialog" }

    GradientPanel {
        width: parent.width
        Column {
            width: parent.width
            spacing: 0
            Rectangle {
                width: 76
                height: 76
                radius: 38
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.withAlpha(Theme.primary, 0.14)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "rate_review"
                    outlined: true
                    size: 36
                    color: Theme.primaryText
                }
            }
            Item { width: 1; height: 14 }
            OmbrelText {
                width: parent.width
                textStyle: "headlineSmall"
                text: Tr.t("feedback.heroTitle")
                horizontalAlignment: Text.AlignHCenter
            }
            Item { width: 1; height: 6 }
            OmbrelText {
                width: parent.width
                textStyle: "bodyMedium"
                text: Tr.t("feedback.heroSubtitle")
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    FieldCaption { width: parent.width; topPadding: 22; text: Tr.t("feedback.contactLabel") }
    IconTextField {
        id: contactField
        objectName: "contactField"
        width: parent.width
        leadingIcon: "alternate_email"
        hint: Tr.t("feedback.contactHint")
        onTextChanged: form.contact = text
        // Follows the form too, which clears itself after a successful send.
        Connections {
            target: form
            function onContactChanged() { if (contactField.text !== form.contact) contactField.text = form.contact }
        }
    }

    FieldCaption { width: parent.width; text: Tr.t("feedback.messageLabel") }
    FormTextArea {
        id: messageField
        objectName: "messageField"
        width: parent.width
        minLines: 5
        maxLines: 8
        hint: Tr.t("feedback.messageHint")
        label: Tr.t("feedback.messageLabel")
        inputMethodHints: Qt.ImhMultiLine
        onTextChanged: form.message = text
        // Follows the form too, which clears itself after a successful send.
        Connections {
            target: form
            function onMessageChanged() { if (messageField.text !== form.message) messageField.text = form.message }
        }
    }

    Item { width: 1; height: 24 }
    FilledButton {
        objectName: "sendButton"
        width: parent.width
        iconName: "send"
        directionalIcon: true
        text: Tr.t("feedback.send")
        enabled: form.canSend && !form.sending
        onClicked: screen.send()
    }
}
