"""Desktop window cases of the AI assistant page. Nothing here reaches the AI
vendor: without a stored key the page never calls it."""
from desktop_e2e import check, wait_for, with_session

HINT = "Hinweis: Der Assistent braucht einen Anthropic-API-Schlüssel."
NO_KEY = "Kein API-Schlüssel gefunden. Bitte in den Einstellungen einen Anthropic-API-Schlüssel hinterlegen."
PROMPT = "Gib mir den Lagerleiter-Bericht"


def case_assistant_without_key(options):
    """The host answers the page's own route "/api/ai" with 404, so without a
    key the first send ends with the no-key text and keeps the message."""
    text = "return document.querySelector('main') ? document.querySelector('main').innerText : ''"

    def body(session):
        session.script("localStorage.removeItem('kistenwart.apikey'); location.href = '/ki'")
        wait_for("the key hint on /ki", lambda: HINT in session.script(text))
        session.find_xpath(f"//button[normalize-space()='{PROMPT}']", click=True)
        wait_for("the no-key text", lambda: NO_KEY in session.script(text))
        shown = session.script(text)
        check(PROMPT in shown, "the user's message is gone after the failed send")
        check(HINT not in shown, "the key hint came back after the first message")
        check("Probier zum Beispiel:" not in shown, "the example prompts are still shown")
    with_session(options, body)
