#include "VyFileNameCodec.h"

#include <QTextCodec>

namespace {

constexpr ushort EscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at p_at, 0 when invalid, -1 when
// it is cut off by the end of the input (a valid start so far).
int sequenceLength(const uchar *p_at, int p_left)
{
    const uchar lead = p_at[0];
    int length = 0;
    uint low = 0x80;
    uint high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else
        return 0;
    for (int i = 1; i < length; ++i) {
        if (i >= p_left)
            return -1;
        const uint c = p_at[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

class VyFileNameCodec : public QTextCodec
{
public:
    QByteArray name() const override { return QByteArrayLiteral("UTF-8 with kept bytes"); }
    int mibEnum() const override { return -106; }

protected:
    QString convertToUnicode(const char *p_in, int p_length, ConverterState *p_state) const override
    {
        // A sequence cut off at the end of the last call comes first.
        QByteArray bytes;
        if (p_state && p_state->remainingChars > 0) {
            for (int i = 0; i < p_state->remainingChars && i < 3; ++i)
                bytes += char(p_state->state_data[i]);
            p_state->remainingChars = 0;
        }
        bytes.append(p_in, p_length);
        const uchar *data = reinterpret_cast<const uchar *>(bytes.constData());
        const int size = bytes.size();
        QString text;
        text.reserve(size);
        // Valid runs are decoded whole.
        int run = 0;
        auto flush = [&](int p_to) {
            if (p_to > run)
                text += QString::fromUtf8(reinterpret_cast<const char *>(data + run), p_to - run);
        };
        int at = 0;
        while (at < size) {
            const int length = sequenceLength(data + at, size - at);
            if (length > 0) {
                at += length;
                continue;
            }
            flush(at);
            if (length < 0 && p_state && size - at <= 3) {
                // Cut off by the end of this piece: kept for the next one.
                p_state->remainingChars = size - at;
                for (int i = 0; i < size - at; ++i)
                    p_state->state_data[i] = data[at + i];
                run = at = size;
                break;
            }
            text += QChar(ushort(EscapeBase + data[at]));
            run = ++at;
        }
        flush(at);
        return text;
    }

    QByteArray convertFromUnicode(const QChar *p_in, int p_length, ConverterState *p_state) const override
    {
        QByteArray bytes;
        bytes.reserve(p_length);
        int from = 0;
        auto flush = [&](int p_to) {
            if (p_to > from)
                bytes += QString::fromRawData(p_in + from, p_to - from).toUtf8();
        };
        for (int i = 0; i < p_length; ++i) {
            const ushort c = p_in[i].unicode();
            if (c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF && (i == 0 || !p_in[i - 1].isHighSurrogate())) {
                flush(i);
                bytes += char(c - EscapeBase);
                from = i + 1;
            }
        }
        flush(p_length);
        if (p_state)
            p_state->invalidChars = 0;
        return bytes;
    }
};

} // namespace

void vyInstallFileNameCodec()
{
    QTextCodec *locale = QTextCodec::codecForLocale();
    if (!locale || locale->mibEnum() != 106)
        return;
    // Codecs made by the program are kept by Qt until it ends.
    static VyFileNameCodec *codec = new VyFileNameCodec;
    QTextCodec::setCodecForLocale(codec);
}
