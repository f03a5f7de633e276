// The template editor's helpers: inserting a text at the cursor, and a tab key that writes a tab
// instead of leaving the text area.
function insertAtCursor(textArea, text) {
    if (textArea.selectionStart !== undefined) {
        var start = textArea.selectionStart;
        var end = textArea.selectionEnd;
        textArea.value = textArea.value.substring(0, start) + text + textArea.value.substring(end);
        textArea.selectionStart = textArea.selectionEnd = start + text.length;
    } else {
        textArea.value += text;
    }
    textArea.focus();
}

function onKeyDown(textArea, event) {
    if (event.keyCode == 9 && !event.shiftKey && !event.ctrlKey && !event.altKey) {
        insertAtCursor(textArea, "\t");
        return false;
    }
    return true;
}
