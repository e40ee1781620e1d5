/*
 * Builds the phone-side setup pages: a form page and a page shown after success. Both share a head
 * with inline style, and their texts come from a fixed table by language. text() and
 * pageLanguage() pick Turkish, English or German, with English for anything else. htmlEscaped()
 * and jsString() escape those texts for HTML and for a script element. The form's inline script
 * reads a key from the address fragment after "#k=", seals the entered fields as JSON with an
 * HMAC-SHA-256 key stream and tag, and posts them to /submit. On an ok reply it writes the reply
 * over the document; otherwise it shows the reply in an alert.
 */
#include "profiles/qr_setup_pages.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvala::qrpages {

namespace {

// One translatable text: its lookup key and its Turkish, English and German versions, all UTF-16
// literals that live for the whole program.
struct PageText {
    const char16_t* key;
    const char16_t* tr;
    const char16_t* en;
    const char16_t* de;
};

// The same sample addresses in every language.
#define KORVALA_M3U_SAMPLE u"http://iptv.example.com/playlist.m3u"
// Both sample macros are undefined right after the table, so they stay local to it.
#define KORVALA_SERVER_SAMPLE u"http://iptv.example.com:8080"

// Searched linearly by key in text(). A key that is not here yields an empty string, so the page
// shows nothing in its place.
const PageText kTexts[] = {
    {u"title", u"Korvala IPTV Kurulumu", u"Korvala IPTV Setup", u"Korvala IPTV Setup"},
    {u"subtitle", u"Bilgilerinizi girip televizyonunuza anında aktarın",
     u"Enter your credentials and send them to your TV instantly",
     u"Geben Sie Ihre Daten ein und senden Sie sie sofort an Ihren Fernseher"},
    {u"pin_label", u"TV Ekranındaki 4 Haneli PIN Kodu", u"4-Digit PIN Code on TV Screen",
     u"4-stelliger PIN-Code auf dem TV-Bildschirm"},
    {u"pin_placeholder", u"Örn: 1234", u"e.g., 1234", u"z.B., 1234"},
    {u"profile_name", u"Profil Adı", u"Profile Name", u"Profilname"},
    {u"profile_name_placeholder", u"Örn: Ev Listem", u"e.g., Home Playlist", u"z.B., Heimwiedergabeliste"},
    {u"m3u_tab", u"M3U Listesi", u"M3U Playlist", u"M3U-Wiedergabeliste"},
    {u"xtream_tab", u"Xtream Codes", u"Xtream Codes", u"Xtream-Codes"},
    {u"m3u_label", u"M3U / M3U8 Bağlantı URL'si", u"M3U / M3U8 Connection URL",
     u"M3U / M3U8 Verbindungs-URL"},
    {u"m3u_placeholder", KORVALA_M3U_SAMPLE, KORVALA_M3U_SAMPLE, KORVALA_M3U_SAMPLE},
    {u"server_label", u"Sunucu Adresi (Server URL)", u"Server Address (Server URL)",
     u"Server-Adresse (Server-URL)"},
    {u"server_placeholder", KORVALA_SERVER_SAMPLE, KORVALA_SERVER_SAMPLE, KORVALA_SERVER_SAMPLE},
    {u"user_label", u"Kullanıcı Adı (Username)", u"Username", u"Benutzername"},
    {u"user_placeholder", u"Kullanıcı adınız", u"Your username", u"Ihr Benutzername"},
    {u"pass_label", u"Şifre (Password)", u"Password", u"Passwort"},
    {u"pass_placeholder", u"Şifreniz", u"Your password", u"Ihr Passwort"},
    {u"submit_btn", u"Televizyona Gönder", u"Send to TV", u"An Fernseher senden"},
    {u"invalid_pin", u"Lütfen TV ekranında gösterilen 4 haneli PIN kodunu girin.",
     u"Please enter the correct 4-digit PIN code displayed on the TV screen.",
     u"Bitte geben Sie den korrekten 4-stelligen PIN-Code ein, der auf dem TV-Bildschirm angezeigt wird."},
    {u"no_key", u"Bu sayfayı TV ekranındaki QR koddan açın.",
     u"Open this page from the QR code on the TV screen.",
     u"Öffnen Sie diese Seite über den QR-Code auf dem TV-Bildschirm."},
    {u"success_title", u"Profil Gönderildi!", u"Profile Sent!", u"Profil Gesendet!"},
    {u"success_desc",
     u"Bilgileriniz televizyonunuza başarıyla aktarıldı. Televizyon ekranından kurulumun tamamlandığını "
     u"görebilirsiniz. Bu sayfayı kapatabilirsiniz.",
     u"Your credentials have been successfully sent to your TV. You can see the setup completed on the TV "
     u"screen. You can close this page.",
     u"Ihre Daten wurden erfolgreich an Ihren Fernseher gesendet. Sie können die abgeschlossene Einrichtung "
     u"auf dem TV-Bildschirm sehen. Sie können diese Seite schließen."},
    {u"error_bad_request", u"Eksik veya hatalı bilgi girdiniz.",
     u"Missing or incorrect information provided.", u"Fehlende oder falsche Informationen angegeben."},
    {u"error_invalid_pin", u"Hatalı veya geçersiz PIN kodu girdiniz.",
     u"Incorrect or invalid PIN code entered.", u"Falscher oder ungültiger PIN-Code eingegeben."},
    {u"error_server", u"Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin.",
     u"A server error occurred. Please try again.",
     u"Ein Serverfehler ist aufgetreten. Bitte versuchen Sie es erneut."},
};

#undef KORVALA_M3U_SAMPLE
#undef KORVALA_SERVER_SAMPLE

// Exact, case-sensitive match, e.g. "de" gives the German column but "DE" or "de-AT" gives null,
// which callers take as an unsupported language.
const char16_t* column(const PageText& row, const QString& language) {
    if (language == u"tr")
        return row.tr;
    if (language == u"en")
        return row.en;
    if (language == u"de")
        return row.de;
    return nullptr;
}

// Shared by both pages. .card here only sets width:100%; its max-width is added per page by
// pageHead(), which places that rule after this text.
const char kStyle[] = R"(
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;padding:16px;
background:#0F172A;color:#F8FAFC;font-family:-apple-system,"Segoe UI",Roboto,Helvetica,Arial,sans-serif}
.card{width:100%;background:#1E293B;border-radius:16px;padding:24px;box-shadow:0 10px 30px rgba(0,0,0,.4)}
h1{margin:0 0 6px;font-size:22px;color:#FFC107}
.sub{margin:0 0 20px;color:#94A3B8;font-size:14px;line-height:1.4}
label{display:block;margin:14px 0 6px;font-size:13px;color:#CBD5E1}
input{width:100%;padding:12px;border-radius:10px;border:1px solid #334155;background:#0F172A;color:#F8FAFC;
font-size:16px}
input:focus{outline:none;border-color:#FFC107}
.tabs{display:flex;gap:8px;margin-top:18px}
.tab{flex:1;padding:10px;border-radius:10px;border:1px solid #334155;background:transparent;color:#94A3B8;
font-size:14px;font-weight:600}
.tab.active{background:#FFC107;border-color:#FFC107;color:#0F172A}
.hidden{display:none}
button[type=submit]{width:100%;margin-top:22px;padding:14px;border:0;border-radius:12px;background:#FFC107;
color:#0F172A;font-size:16px;font-weight:700}
)";

// Sealing as the server opens it (qr_setup_submission.cpp); the key comes
// from the page's own address and never travels to the server.
const char kScript[] = R"(
// SHA-256 and HMAC as the server computes them (QMessageAuthenticationCode):
// a page on a plain http address has no WebCrypto.
var K256 = [
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
  0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
  0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
  0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
  0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
  0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
  0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
  0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2];
function rotr(x, n) { return (x >>> n) | (x << (32 - n)); }
function sha256(bytes) {
  var h = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
  var length = bytes.length, size = ((length + 72) >> 6) << 6;
  var m = new Uint8Array(size);
  m.set(bytes);
  m[length] = 0x80;
  var bits = length * 8;
  for (var i = 0; i < 4; i++) m[size - 1 - i] = (bits >>> (8 * i)) & 255;
  m[size - 5] = Math.floor(bits / 4294967296) & 255;
  var w = new Array(64);
  for (var at = 0; at < size; at += 64) {
    for (var t = 0; t < 16; t++)
      w[t] = (m[at + 4 * t] << 24) | (m[at + 4 * t + 1] << 16) | (m[at + 4 * t + 2] << 8) | m[at + 4 * t + 3];
    for (t = 16; t < 64; t++) {
      var s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >>> 3);
      var s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >>> 10);
      w[t] = (w[t - 16] + s0 + w[t - 7] + s1) | 0;
    }
    var a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (t = 0; t < 64; t++) {
      var t1 = (k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K256[t] + w[t]) | 0;
      var t2 = ((rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) | 0;
      k = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
    }
    h[0] = (h[0] + a) | 0; h[1] = (h[1] + b) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0;
    h[4] = (h[4] + e) | 0; h[5] = (h[5] + f) | 0; h[6] = (h[6] + g) | 0; h[7] = (h[7] + k) | 0;
  }
  var out = new Uint8Array(32);
  for (i = 0; i < 32; i++) out[i] = (h[i >> 2] >>> (24 - 8 * (i & 3))) & 255;
  return out;
}
function joined(a, b) { var c = new Uint8Array(a.length + b.length); c.set(a); c.set(b, a.length); return c; }
function hmac(key, message) {
  var block = new Uint8Array(64), inner = new Uint8Array(64), outer = new Uint8Array(64);
  block.set(key.length > 64 ? sha256(key) : key);
  for (var i = 0; i < 64; i++) { inner[i] = block[i] ^ 0x36; outer[i] = block[i] ^ 0x5c; }
  return sha256(joined(outer, sha256(joined(inner, message))));
}
function utf8(text) { return new TextEncoder().encode(text); }
function base64(bytes) {
  var text = '';
  for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
  return btoa(text);
}
// The key the code's address carries after "#k=": never sent to the server.
function setupKey() {
  var found = /^#k=([A-Za-z0-9_-]{22})$/.exec(location.hash);
  if (!found) return null;
  var text = atob(found[1].replace(/-/g, '+').replace(/_/g, '/') + '==');
  var key = new Uint8Array(text.length);
  for (var i = 0; i < text.length; i++) key[i] = text.charCodeAt(i);
  return key;
}
// Sealed as the server opens it: the text XOR a key stream, then a tag over
// nonce and cipher text.
function seal(text, key) {
  var nonce = new Uint8Array(16);
  crypto.getRandomValues(nonce);
  var streamKey = hmac(key, utf8('korvala-setup encipher'));
  var tagKey = hmac(key, utf8('korvala-setup authenticate'));
  var data = utf8(text);
  for (var start = 0; start < data.length; start += 32) {
    var n = start / 32;
    var stream = hmac(streamKey, joined(nonce, new Uint8Array([n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255])));
    for (var i = 0; i < 32 && start + i < data.length; i++) data[start + i] ^= stream[i];
  }
  return JSON.stringify({nonce: base64(nonce), data: base64(data), tag: base64(hmac(tagKey, joined(nonce, data)))});
}
var typeField = document.getElementById('type');
function setTab(type) {
  typeField.value = type;
  var xtream = type === 'xtream';
  document.getElementById('tab-m3u').classList.toggle('active', !xtream);
  document.getElementById('tab-xtream').classList.toggle('active', xtream);
  document.getElementById('m3u-fields').classList.toggle('hidden', xtream);
  document.getElementById('xtream-fields').classList.toggle('hidden', !xtream);
  document.getElementById('m3uUrl').required = !xtream;
  ['server', 'user', 'pass'].forEach(function (id) { document.getElementById(id).required = xtream; });
}
document.getElementById('tab-m3u').addEventListener('click', function () { setTab('m3u'); });
document.getElementById('tab-xtream').addEventListener('click', function () { setTab('xtream'); });
document.getElementById('setup').addEventListener('submit', function (event) {
  event.preventDefault();
  var key = setupKey();
  if (!key) { alert(TEXTS.noKey); return; }
  var pin = document.getElementById('pin').value;
  if (!pin || pin.length !== 4) { alert(TEXTS.invalidPin); return; }
  var value = function (id) { return document.getElementById(id).value; };
  var payload = {pin: pin, type: typeField.value, name: value('name')};
  if (typeField.value === 'xtream') {
    payload.server = value('server');
    payload.user = value('user');
    payload.pass = value('pass');
  } else {
    payload.m3uUrl = value('m3uUrl');
  }
  fetch('/submit', {method: 'POST', headers: {'Content-Type': 'application/json'},
                    body: seal(JSON.stringify(payload), key)})
    .then(function (response) {
      return response.text().then(function (body) {
        if (response.ok) { document.open(); document.write(body); document.close(); }
        else alert(body);
      });
    })
    .catch(function (error) { alert(error.message); });
});
setTab('m3u');
)";

// Opens a document up to the end of head. Language and title are HTML-escaped into the lang
// attribute and the title element, and cardWidth becomes a rule, e.g. 480 gives
// .card{max-width:480px}. Callers pass their raw language here, so an unsupported code such as
// "fr" still appears in lang while the texts are English.
QString pageHead(const QString& language, const QString& title, int cardWidth) {
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%2</title>\n<style>%3.card{max-width:%4px}</style>\n</head>\n")
        .arg(htmlEscaped(language), htmlEscaped(title), QString::fromLatin1(kStyle),
             QString::number(cardWidth));
}

} // namespace

// A known key in an unsupported language falls back to its English text. An unknown key gives an
// empty string whatever the language.
QString text(const QString& language, const QString& key) {
    for (const PageText& row : kTexts) {
        if (key != row.key)
            continue;
        if (const char16_t* own = column(row, language))
            return QString::fromUtf16(own);
        return QString::fromUtf16(row.en);
    }
    return {};
}

// Probes the first row only; every row has the same three columns, so one probe decides for all. A
// language column() knows is kept as given; any other becomes "en".
QString pageLanguage(const QString& language) {
    return column(kTexts[0], language) ? language : QStringLiteral("en");
}

// toHtmlEscaped() handles <, >, & and double quotes. Single quotes also become &#39;, so the
// result fits in single-quoted attributes as well as double-quoted ones and element content.
QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString jsString(const QString& text) {
    // JSON string syntax is JavaScript string syntax; '<', '>' and '&' are
    // escaped as well so no text can close the script element.
    QString out = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    // Drops the [ and ] of the compact one-element array, leaving the quoted literal, e.g. a"b
    // gives "a\"b" including both outer quotes.
    out = out.mid(1, out.size() - 2);
    out.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    out.replace(QLatin1Char('>'), QLatin1String("\\u003e"));
    out.replace(QLatin1Char('&'), QLatin1String("\\u0026"));
    // U+2028 and U+2029 may stand raw in JSON but ended string literals in older JavaScript
    // engines, so they are written as escapes too.
    out.replace(QChar(0x2028), QLatin1String("\\u2028"));
    out.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return out;
}

// Element ids written here (setup, type, pin, name, tab-m3u, tab-xtream, m3u-fields,
// xtream-fields, m3uUrl, server, user, pass) are the ones the inline script looks up by id.
// Renaming one on either side breaks the tabs or the submission.
QByteArray formPage(const QString& language) {
    const QString lang = pageLanguage(language);
    // Every visible table text passes through htmlEscaped(), so it can stand both in element
    // content and in attribute values such as placeholder.
    const auto shown = [&lang](const char* key) { return htmlEscaped(text(lang, QString::fromLatin1(key))); };
    // id and name share one value. extra is raw attribute text inserted unescaped inside the tag,
    // so it must begin with a space, as every non-empty argument below does.
    const auto field = [&shown](const char* id, const char* type, const char* label, const char* placeholder,
                                const QString& extra) {
        return QStringLiteral(
                   "<label for=\"%1\">%3</label>\n"
                   "<input id=\"%1\" name=\"%1\" type=\"%2\" placeholder=\"%4\" autocomplete=\"off\""
                   " autocapitalize=\"off\" spellcheck=\"false\"%5>\n")
            .arg(QString::fromLatin1(id), QString::fromLatin1(type), shown(label), shown(placeholder), extra);
    };
    // The head takes the caller's language for its lang attribute, while every text on the page
    // uses the settled lang.
    QString html = pageHead(language, text(lang, QStringLiteral("title")), 480);
    // The hidden type field starts as "m3u", matching the tab marked active here and the
    // setTab('m3u') the script runs on load. The script sends its value as the payload type.
    html += QStringLiteral("<body>\n<div class=\"card\">\n<h1>%1</h1>\n<p class=\"sub\">%2</p>\n"
                           "<form id=\"setup\">\n<input type=\"hidden\" id=\"type\" name=\"type\""
                           " value=\"m3u\">\n")
                .arg(shown("title"), shown("subtitle"));
    // pattern asks the browser for exactly four digits. The script itself only checks that the
    // value is non-empty and four characters long before sealing.
    html += field("pin", "text", "pin_label", "pin_placeholder",
                  QStringLiteral(" inputmode=\"numeric\" maxlength=\"4\" pattern=\"[0-9]{4}\" required"));
    html += field("name", "text", "profile_name", "profile_name_placeholder", QStringLiteral(" required"));
    html +=
        QStringLiteral("<div class=\"tabs\">\n<button type=\"button\" class=\"tab active\" id=\"tab-m3u\">%1"
                       "</button>\n<button type=\"button\" class=\"tab\" id=\"tab-xtream\">%2</button>\n"
                       "</div>\n<div id=\"m3u-fields\">\n")
            .arg(shown("m3u_tab"), shown("xtream_tab"));
    // Only the M3U address starts as required. setTab() moves required between this field and the
    // three Xtream fields, so the hidden group never blocks the browser's form check.
    html += field("m3uUrl", "url", "m3u_label", "m3u_placeholder", QStringLiteral(" required"));
    html += QStringLiteral("</div>\n<div id=\"xtream-fields\" class=\"hidden\">\n");
    // No required here: setTab('xtream') sets it on server, user and pass when that tab is chosen.
    html += field("server", "url", "server_label", "server_placeholder", QString());
    html += field("user", "text", "user_label", "user_placeholder", QString());
    html += field("pass", "password", "pass_label", "pass_placeholder", QString());
    html += QStringLiteral("</div>\n<button type=\"submit\" id=\"submit\">%1</button>\n</form>\n</div>\n")
                .arg(shown("submit_btn"));
    // The alert texts use jsString() rather than htmlEscaped(), because entities are not decoded
    // inside a script element. TEXTS is declared before the inline script, which reads it only
    // when the form is submitted. The script comes last in body, so its getElementById calls find
    // every element already parsed.
    html += QStringLiteral("<script>\nvar TEXTS = {invalidPin: %1, noKey: %2};\n%3</script>\n"
                           "</body>\n</html>\n")
                .arg(jsString(text(lang, QStringLiteral("invalid_pin"))),
                     jsString(text(lang, QStringLiteral("no_key"))), QString::fromLatin1(kScript));
    // UTF-8 matches the charset the head declares.
    return html.toUtf8();
}

// A complete document with its own head and style, so it can replace the form page whole. Its card
// is narrower (400) and centred, with a large check mark above the title and description.
QByteArray successPage(const QString& language) {
    const QString lang = pageLanguage(language);
    const auto shown = [&lang](const char* key) { return htmlEscaped(text(lang, QString::fromLatin1(key))); };
    QString html = pageHead(language, text(lang, QStringLiteral("success_title")), 400);
    // The check mark is U+2713, written as an escape inside the literal, and is drawn in green at
    // 72px above the texts.
    html += QStringLiteral("<body>\n<div class=\"card\" style=\"text-align:center\">\n"
                           "<div style=\"font-size:72px;line-height:1;color:#22C55E;margin:8px 0 16px\">"
                           "\u2713</div>\n<h1>%1</h1>\n<p class=\"sub\" style=\"margin:0\">%2</p>\n</div>\n"
                           "</body>\n</html>\n")
                .arg(shown("success_title"), shown("success_desc"));
    return html.toUtf8();
}

} // namespace korvala::qrpages
