"""Desktop cases for the article writes that go through the store: an edit of
master data and a deletion, in the real window, read back from the database."""
from desktop_e2e import check, wait_for, with_session

ARTICLES = """
const done = arguments[0];
const open = indexedDB.open('kistenwart');
open.onerror = () => done({error: String(open.error)});
open.onsuccess = () => {
  const tx = open.result.transaction(['articles', 'movements'], 'readonly');
  const a = tx.objectStore('articles').getAll();
  const m = tx.objectStore('movements').count();
  tx.oncomplete = () => {
    open.result.close();
    done({articles: a.result.map(x => [x.artikelnummer, x.menge, x.lagerort]), movements: m.result});
  };
  tx.onerror = () => done({error: String(tx.error)});
};
"""


def case_article_edit_and_delete(options):
    def body(session):
        session.load_demo_data()
        session.script("location.href = '/artikel'")
        row = "//tr[td[normalize-space()='{}']]"
        wait_for("the article list", lambda: session.find_xpath(row.format("R-1001"), required=False))

        session.find_xpath(row.format("R-1001") + "//button[@aria-label='Bearbeiten']", click=True)
        place = wait_for("the article form", lambda: session.find_css("#af-lagerort", required=False))
        session.driver.call("POST", f"/session/{session.id}/element/{place}/clear", {})
        session.send_keys(place, "Halle 3 \u00b7 Regal Z9")
        session.find_xpath("//button[@type='submit' and normalize-space()='Speichern']", click=True)
        wait_for("the form closed", lambda: not session.find_css("#af-lagerort", required=False))

        # The confirm dialog is answered by the page itself here; its text is checked in the browser tests.
        session.script("window.confirm = () => true")
        session.find_xpath(row.format("K-4003") + "//button[@aria-label='Löschen']", click=True)
        wait_for("K-4003 gone from the list", lambda: not session.find_xpath(row.format("K-4003"), required=False))

        reply = session.async_script(ARTICLES)
        check("error" not in reply, f"read: {reply}")
        stored = {n: (menge, ort) for n, menge, ort in reply["articles"]}
        check(stored.get("R-1001") == (36, "Halle 3 \u00b7 Regal Z9"), f"R-1001 after the edit: {stored.get('R-1001')}")
        check("K-4003" not in stored and len(stored) == 13, f"articles after the deletion: {sorted(stored)}")
        check(reply["movements"] == 18, f"movements: {reply['movements']} (edit and deletion write none)")

    with_session(options, body)
