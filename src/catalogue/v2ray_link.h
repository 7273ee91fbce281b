#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// Display summary of a V2Ray/Xray profile: a share link (vmess://, vless://, trojan://, ss://,
// ssr://, hysteria2://, hy2://, tuic:// or any other scheme://) or a whole JSON client
// configuration.
// The parser is total: every text yields a link, missing parts become empty texts or the
// declared defaults, and nothing here throws.
class V2rayLink {
    Q_GADGET
    Q_PROPERTY(QString scheme MEMBER scheme CONSTANT)
    Q_PROPERTY(bool isJson MEMBER isJson CONSTANT)
    Q_PROPERTY(QString host MEMBER host CONSTANT)
    Q_PROPERTY(QString port MEMBER port CONSTANT)
    Q_PROPERTY(QString type MEMBER type CONSTANT)
    Q_PROPERTY(QString security MEMBER security CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString protocolLabel READ protocolLabel CONSTANT)
    Q_PROPERTY(QString badgeLabel READ badgeLabel CONSTANT)
    Q_PROPERTY(QString typeLabel READ typeLabel CONSTANT)
    Q_PROPERTY(QString historyLabel READ historyLabel CONSTANT)
    Q_PROPERTY(bool isUdp READ isUdp CONSTANT)

public:
    // Lower-case scheme of a share link; for a JSON configuration the protocol of its chosen
    // outbound (shadowsocks as "ss", hysteria as "hysteria2"), or "json" when none was chosen.
    QString scheme;
    bool isJson = false;
    QString host;     // host name, IPv4, or IPv6 without brackets
    QString port;     // as written, not necessarily numeric
    QString type;     // transport, lower-case (tcp, ws, kcp, quic, udp...)
    QString security; // lower-case (tls, reality, none...)
    QString name;     // remark

    bool operator==(const V2rayLink &) const = default;

    // Never fails.
    static V2rayLink parse(const QString &text);
    // A link only for texts that are V2Ray profiles: a known share-link scheme (malformed
    // links included), a ShadowsocksR link that decodes, or a JSON configuration with at
    // least one outbound.
    static std::optional<V2rayLink> tryParse(const QString &text);
    static bool isV2rayLink(const QString &text) { return tryParse(text).has_value(); }
    // After leading white space the text begins with "{".
    static bool looksLikeJson(const QString &text);
    // Trimmed, lower-cased text before the first "://"; none when absent or at position 0.
    static std::optional<QString> schemeOf(const QString &text);
    // The UTF-8 encoding is at most 2500 bytes.
    static bool fitsInQr(const QString &text);

    // vmess, vless, trojan, ss, hysteria2, hy2, tuic
    static const QStringList &knownSchemes();

    QString protocolLabel() const; // VLESS, SS, HY2 (for hysteria2 and hy2)...
    QString badgeLabel() const;    // "VLESS · JSON" for a configuration, else protocolLabel
    QString typeLabel() const;     // "ws + tls", "tcp", "JSON" or an unknown scheme upper-cased
    QString shortEndpoint() const; // "1.2.3.4:443", "[2001:db8::1]:8443", long hosts cut with "…"
    QString historyLabel() const;  // badge · type · endpoint
    // Runs over UDP, so a TCP latency probe says nothing about it.
    bool isUdp() const;
};

Q_DECLARE_METATYPE(V2rayLink)
