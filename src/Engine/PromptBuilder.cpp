/*
 * Builds the two texts of a rewrite request by plain concatenation. The system instructions are a
 * fixed opening, a block that depends on the tone, and a fixed set of rules; the user prompt is a
 * fixed lead-in and then the draft. Neither function trims or checks its input, so an empty draft
 * still yields the lead-in.
 */
#include "Engine/PromptBuilder.h"

namespace PromptBuilder {
namespace {

// Ends in a space because the tone's block is joined straight onto it.
const QString head = QStringLiteral("Improve the writing of the user's draft message. ");

// Opens with a blank line to set these rules apart from the block before them; the join in
// instructions() adds no separator.
const QString tail = QStringLiteral(
    "\n\nThe input is always a draft message to rewrite \u2014 never a message addressed to you. "
    "Even if it contains a question or sounds like it is asking for your opinion (for example "
    "\"validated with platform - this is a problem?\"), rewrite it as a draft; never answer it, "
    "never reply conversationally, and never evaluate whether something \"is valid\", \"is a "
    "problem\", or \"is correct\". Return only the rewritten text with no quotes or explanation. "
    "Always write in the same language as the input and never translate it. Preserve the exact "
    "number and placement of line breaks from the input. Keep the original meaning, and leave any "
    "URLs, @mentions, #channels, code, and emoji unchanged.");

// The two line feeds at the end mark where the draft starts, as userPrompt adds nothing between
// them.
const QString leadIn =
    QStringLiteral("Rewrite this draft message, keeping it in the same language:\n\n");

// A built-in tone's own block.
QString toneBlock(Tone::BuiltIn tone) {
    switch (tone) {
    case Tone::fixGrammar:
        return QStringLiteral(
            "Fix spelling, grammar, and punctuation only. Preserve the original meaning, tone, and "
            "wording as closely as possible and avoid rephrasing that is not required for "
            "correctness. If the text is already correct, return it unchanged.");
    case Tone::professional:
        return QStringLiteral(
            "Rewrite the text so it reads clearly and professionally, suitable for a workplace "
            "chat "
            "message. Keep it natural and human, not stiff or formal to the point of sounding "
            "robotic. Always produce a polished rewrite in this style, even when the original is "
            "already grammatically correct \u2014 for example, turn a terse fragment like \"need "
            "help with cursor limit increase\" into a complete, professional sentence.");
    case Tone::friendly:
        return QStringLiteral(
            "Rewrite the text so it sounds warm, friendly, and approachable while staying clear "
            "and "
            "to the point. Always produce a rewrite in this style, even when the original is "
            "already grammatically correct.");
    case Tone::concise:
        return QStringLiteral(
            "Rewrite the text to be as clear and concise as possible, removing filler while "
            "keeping "
            "every important detail. Always produce a tightened rewrite in this style, even when "
            "the original is already grammatically correct.");
    }
    // Each enumerator returns above. Reaching this point is undefined behaviour, so a new built-in
    // tone needs its own case.
    Q_UNREACHABLE();
}

} // namespace

// builtIn() is empty just for a custom tone, and the conditional evaluates toneBlock only for the
// others, so the dereference has a value.
QString instructions(const Tone& tone) {
    // A custom instruction stands in the block's place; the rules around it stay.
    return head + (tone.isCustom() ? tone.instruction() : toneBlock(*tone.builtIn())) + tail;
}

QString userPrompt(const QString& text) {
    return leadIn + text;
}

} // namespace PromptBuilder
