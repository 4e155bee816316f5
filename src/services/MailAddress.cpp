/*
 * Decides whether a text is one mailbox by walking it with a hand-written parser that builds no
 * result. The public check turns away empty text and unpaired surrogates, then a Reader tries the
 * form with angle brackets and, from the start again, the bare address. The grammar rules share
 * one position, which a match moves forward, so each rule continues where the one before it
 * stopped. A text passes only when one form matches and the position has reached the end.
 */
#include "MailAddress.h"

namespace Velmora::CS {
namespace {

bool isWsp(char16_t c)
{
    return c == u' ' || c == u'\t';
}
// Works on UTF-16 units, so both halves of a surrogate pair count as text here. Unpaired halves
// would pass as well, which is why hasLoneSurrogate runs before the Reader.
bool isNonAscii(char16_t c)
{
    return c >= 0x80;
}
bool isVchar(char16_t c)
{
    return (c >= 0x21 && c <= 0x7e) || isNonAscii(c);
}

bool isAtext(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || isNonAscii(c))
        return true;
    switch (c) {
    case u'!':
    case u'#':
    case u'$':
    case u'%':
    case u'&':
    case u'\'':
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u'=':
    case u'?':
    case u'^':
    case u'_':
    case u'`':
    case u'{':
    case u'|':
    case u'}':
    case u'~':
        return true;
    default:
        return false;
    }
}

// The gaps are 40 and 41, the parentheses that nest comments, and 92, the backslash that starts a
// quoted pair.
bool isCtext(char16_t c)
{
    return (c >= 33 && c <= 39) || (c >= 42 && c <= 91) || (c >= 93 && c <= 126) || isNonAscii(c);
}
// Leaves out 34, the closing quote, and 92, the backslash.
bool isQtext(char16_t c)
{
    return c == 33 || (c >= 35 && c <= 91) || (c >= 93 && c <= 126) || isNonAscii(c);
}
// Leaves out 91 to 93, the brackets and the backslash, so a backslash makes a domain literal fail.
bool isDtext(char16_t c)
{
    return (c >= 33 && c <= 90) || (c >= 94 && c <= 126) || isNonAscii(c);
}

// A recursive-descent reader; every rule returns false and leaves the position where it was
// when it does not match. `broken` records input that no rule can accept (an unclosed comment).
class Reader {
public:
    explicit Reader(QStringView s) : s_(s) {}

    bool mailbox()
    {
        if (nameAddr() && atEnd())
            return true;
        // The second form starts afresh: a broken flag left by the first attempt would make atEnd
        // fail for good.
        pos_ = 0;
        broken_ = false;
        return addrSpec() && atEnd();
    }

private:
    bool atEnd() const { return pos_ == s_.size() && !broken_; }
    // Past the end this gives 0, which no character class accepts, so the scanning loops stop
    // there without a bounds check. A real U+0000 in the text reads the same but is not taken for
    // the end, because atEnd compares positions.
    char16_t at(qsizetype i) const { return i < s_.size() ? s_[i].unicode() : 0; }
    char16_t peek() const { return at(pos_); }

    // FWS = ([*WSP CRLF] 1*WSP)
    bool fws()
    {
        const qsizetype start = pos_;
        while (isWsp(peek()))
            ++pos_;
        // A line break counts only when white space follows it; otherwise it stays unread and the
        // text is refused. For " \r\n x" the position goes 0, 1, 3, 4 and stops at the x.
        if (peek() == u'\r' && at(pos_ + 1) == u'\n' && isWsp(at(pos_ + 2))) {
            pos_ += 2;
            while (isWsp(peek()))
                ++pos_;
        }
        return pos_ > start;
    }

    // A quoted-pair at the position: "\" followed by a visible character or white space.
    bool quotedPair()
    {
        if (peek() != u'\\')
            return false;
        const char16_t next = at(pos_ + 1);
        if (!isVchar(next) && !isWsp(next))
            return false;
        pos_ += 2;
        return true;
    }

    // comment = "(" *([FWS] ccontent) [FWS] ")"; nested comments counted, not recursed into.
    bool comment()
    {
        if (peek() != u'(')
            return false;
        const qsizetype start = pos_;
        int depth = 0;
        // The depth for "(a(b)c)" runs 1, 2, 1, 0, and the match ends at 0. Counting keeps the
        // stack flat however deep the nesting is.
        while (true) {
            fws();
            if (pos_ >= s_.size()) {
                pos_ = start;
                broken_ = true;
                return false;
            }
            const char16_t c = peek();
            if (c == u'(') {
                ++depth;
                ++pos_;
            } else if (c == u')') {
                ++pos_;
                if (--depth == 0)
                    return true;
            } else if (c == u'\\') {
                if (!quotedPair()) {
                    pos_ = start;
                    broken_ = true;
                    return false;
                }
            } else if (isCtext(c)) {
                ++pos_;
            } else {
                pos_ = start;
                broken_ = true;
                return false;
            }
        }
    }

    // [CFWS]: any run of folding white space and comments.
    void optionalCfws()
    {
        while (true) {
            fws();
            if (peek() != u'(' || !comment())
                return;
        }
    }

    // dot-atom-text = 1*atext *("." 1*atext)
    bool dotAtomText()
    {
        if (!isAtext(peek()))
            return false;
        while (isAtext(peek()))
            ++pos_;
        // A period is taken only together with the character after it. In "a.b." the position
        // stops at 3, on the last period, and addrSpec then fails because it finds no "@".
        while (peek() == u'.' && isAtext(at(pos_ + 1))) {
            ++pos_;
            while (isAtext(peek()))
                ++pos_;
        }
        return true;
    }

    bool dotAtom()
    {
        const qsizetype start = pos_;
        optionalCfws();
        if (!dotAtomText()) {
            pos_ = start;
            return false;
        }
        optionalCfws();
        return true;
    }

    bool atom()
    {
        const qsizetype start = pos_;
        optionalCfws();
        if (!isAtext(peek())) {
            pos_ = start;
            return false;
        }
        while (isAtext(peek()))
            ++pos_;
        optionalCfws();
        return true;
    }

    // [CFWS] open *([FWS] content) [FWS] close [CFWS], the frame of quoted-string (DQUOTE,
    // qtext and quoted pairs) and of domain-literal ("[" dtext "]").
    bool delimited(char16_t open, char16_t close, bool (*isText)(char16_t), bool quotedPairs)
    {
        const qsizetype start = pos_;
        optionalCfws();
        if (peek() != open) {
            pos_ = start;
            return false;
        }
        ++pos_;
        while (true) {
            fws();
            if (pos_ >= s_.size()) {
                pos_ = start;
                return false;
            }
            const char16_t c = peek();
            // Tested before the content, so an empty pair such as "" matches. Reaching the end of
            // the text first is a plain mismatch and does not set broken_.
            if (c == close)
                break;
            if (quotedPairs && c == u'\\') {
                if (!quotedPair()) {
                    pos_ = start;
                    return false;
                }
                continue;
            }
            if (!isText(c)) {
                pos_ = start;
                return false;
            }
            ++pos_;
        }
        ++pos_;
        optionalCfws();
        return true;
    }

    bool quotedString() { return delimited(u'"', u'"', isQtext, true); }
    bool domainLiteral() { return delimited(u'[', u']', isDtext, false); }

    bool word() { return atom() || quotedString(); }

    // display-name = phrase = 1*word, with the obsolete periods between words accepted.
    bool phrase()
    {
        if (!word())
            return false;
        // Each turn consumes at least one character, so the loop ends. "John Q. Public" is read as
        // John, Q, the period and Public; a period cannot come first, since a word is required
        // above.
        while (true) {
            if (word())
                continue;
            if (peek() == u'.') {
                ++pos_;
                optionalCfws();
                continue;
            }
            return true;
        }
    }

    bool addrSpec()
    {
        const qsizetype start = pos_;
        // Both alternatives also take the white space and comments around them, so "a @ b"
        // matches.
        if (!dotAtom() && !quotedString()) {
            pos_ = start;
            return false;
        }
        if (peek() != u'@') {
            pos_ = start;
            return false;
        }
        ++pos_;
        if (!dotAtom() && !domainLiteral()) {
            pos_ = start;
            return false;
        }
        return true;
    }

    // angle-addr = [CFWS] "<" addr-spec ">" [CFWS]
    bool angleAddr()
    {
        const qsizetype start = pos_;
        optionalCfws();
        if (peek() != u'<') {
            pos_ = start;
            return false;
        }
        ++pos_;
        if (!addrSpec() || peek() != u'>') {
            pos_ = start;
            return false;
        }
        ++pos_;
        optionalCfws();
        return true;
    }

    // name-addr = [display-name] angle-addr
    bool nameAddr()
    {
        const qsizetype start = pos_;
        // The result is ignored because the name is optional: for "<a@b>" phrase fails without
        // moving and angleAddr starts at the bracket.
        phrase();
        if (angleAddr())
            return true;
        pos_ = start;
        return angleAddr();
    }

    QStringView s_;
    qsizetype pos_ = 0;
    bool broken_ = false;
};

bool hasLoneSurrogate(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A high half followed by a low half is skipped as one character; any other surrogate is
        // unpaired. D83D DE00 passes, while D83D alone or DE00 first does not.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

} // namespace

bool IsRfc5322Mailbox(QStringView text) noexcept
{
    if (text.isEmpty() || hasLoneSurrogate(text))
        return false;
    return Reader(text).mailbox();
}

} // namespace Velmora::CS
