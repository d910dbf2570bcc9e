// What each watched page shows, read from its rendered document. Each reader
// runs inside the page (page.evaluate) and returns plain data in the shape of
// the matching expectation in expect.mjs; `{ view: "loading" }` while the page
// has not rendered yet.

// Runs in the page.
function readDashboard() {
  const t = (el) => (el ? el.textContent.replace(/[ \t\n\r]+/g, " ").trim() : null);
  const main = document.querySelector("main");
  const h1 = t(main?.querySelector("h1"));
  if (h1 === "Willkommen bei Kistenbote!") return { view: "welcome" };
  if (h1 !== "Dashboard") return { view: "loading" };
  const stats = [...main.querySelectorAll("div.card.p-4")].map((c) => [t(c.children[0]), t(c.children[1]), t(c.children[2])]);
  const card = (title) => [...main.querySelectorAll("section")].find((s) => t(s.querySelector("h2")) === title);
  const critical = [...(card("Kritischer Bestand")?.querySelectorAll("li") ?? [])].map((li) => ({
    name: t(li.querySelector(".min-w-0 > div:first-child")),
    detail: t(li.querySelector(".min-w-0 > div:last-child")),
    figure: t(li.lastElementChild),
  }));
  const latest = [...(card("Letzte Bewegungen")?.querySelectorAll("li") ?? [])].map((li) => ({
    label: t(li.querySelector(".min-w-0 > div:first-child")),
    time: t(li.querySelector(".min-w-0 > div:last-child")),
    delta: t(li.lastElementChild.firstElementChild),
    up: !!li.querySelector("svg.lucide-arrow-up-right"),
  }));
  const chips = [...(card("Sektionen")?.querySelectorAll("a.chip") ?? [])].map((a) => t(a));
  return { view: "dashboard", stats, critical, latest, chips };
}

// Runs in the page.
function readArticles() {
  const t = (el) => (el ? el.textContent.replace(/[ \t\n\r]+/g, " ").trim() : null);
  const main = document.querySelector("main");
  const heading = t(main?.querySelector("h1"));
  const line = [...(main?.querySelectorAll("p") ?? [])].map(t).find((s) => / von \d+ Artikeln · Tipp/.test(s));
  if (heading !== "Artikel" || !line) return { view: "loading" };
  const chips = [...main.querySelectorAll("button.chip")].map((b) => [t(b), b.getAttribute("aria-pressed") === "true"]);
  const body = main.querySelector("tbody");
  const rows = [...body.querySelectorAll("tr[data-row]")].map((tr) => {
    const td = tr.children;
    const nameCell = td[1].querySelector(".min-w-0");
    return {
      nummer: t(td[0]),
      name: t(nameCell.children[0]),
      notiz: nameCell.children[1] ? t(nameCell.children[1]) : "",
      sektion: t(td[2]),
      lagerort: t(td[3]),
      bestand: t(td[4]),
      kritisch: !!td[4].querySelector("svg.lucide-triangle-alert"),
      title: td[4].getAttribute("title"),
    };
  });
  const emptyCell = body.querySelector("td[colspan]");
  return {
    heading,
    count: line.replace(/ Artikeln · Tipp.*$/, ""),
    chips,
    sort: main.querySelector("select[aria-label=Sortierung]")?.value ?? null,
    rows,
    empty: rows.length === 0 && emptyCell ? t(emptyCell) : null,
    // Long lists render only the rows near the viewport.
    windowed: !!body.querySelector("tr[aria-hidden=true]"),
  };
}

// Runs in the page.
function readPurchasing() {
  const t = (el) => (el ? el.textContent.replace(/[ \t\n\r]+/g, " ").trim() : null);
  const main = document.querySelector("main");
  if (t(main?.querySelector("h1")) !== "Einkauf") return { view: "loading" };
  const button = [...main.querySelectorAll("button")].find((b) => /^Bestellungen drucken/.test(t(b)));
  const body = main.querySelector("tbody");
  const rows = [...(body?.querySelectorAll("tr[data-row]") ?? [])].map((tr) => {
    const td = tr.children;
    const stock = td[2];
    return {
      name: t(td[1].children[0]),
      nummer: t(td[1].children[1]),
      bestand: t(stock.children[0]),
      kritisch: !!stock.querySelector("svg.lucide-triangle-alert"),
      min: stock.children[1] ? t(stock.children[1]) : null,
      verbrauch: t(td[3]),
      reichweite: t(td[4]),
      lieferant: t(td[5]),
      ek: t(td[6]),
      menge: td[7].querySelector("input").value,
      ticked: td[0].querySelector("input").checked,
    };
  });
  const footer = [...main.querySelectorAll("p")].map(t).find((s) => / Position\(en\) ausgewählt/.test(s)) ?? null;
  const empty = [...main.querySelectorAll("p")].some((p) => t(p) === "Nichts zu bestellen – alles im grünen Bereich! 👍");
  return {
    button: t(button),
    buttonDisabled: !!button?.disabled,
    view: empty ? "empty" : body ? "table" : "loading",
    rows,
    footer,
    windowed: !!body?.querySelector("tr[aria-hidden=true]"),
  };
}

// Runs in the page.
function readStocktake() {
  const t = (el) => (el ? el.textContent.replace(/[ \t\n\r]+/g, " ").trim() : null);
  const main = document.querySelector("main");
  const h1 = t(main?.querySelector("h1"));
  if (h1 === "Inventur") {
    const start = [...main.querySelectorAll("button")].find((b) => t(b) === "Inventur starten");
    const history = [...main.querySelectorAll("details > summary")].map((s) => [...s.firstElementChild.children].map(t));
    return {
      view: "start",
      startDisabled: !!start?.disabled,
      emptyNote: [...main.querySelectorAll("p")].some((p) => t(p) === "Es sind noch keine Artikel angelegt."),
      history,
      noHistory: [...main.querySelectorAll("p")].some((p) => t(p) === "Noch keine Inventur durchgeführt."),
    };
  }
  if (h1 !== "Inventur läuft") return { view: "loading" };
  const started = t([...main.querySelectorAll("p")].find((p) => /^Gestartet am/.test(t(p))));
  const progress = t([...main.querySelectorAll("span")].find((s) => / gezählt \(/.test(t(s))));
  const finish = [...main.querySelectorAll("button")].find((b) => t(b) === "Abschließen");
  const sections = [...main.querySelectorAll("div.card.overflow-x-auto")].map((card) => ({
    name: t(card.querySelector("h2")),
    rows: [...card.querySelectorAll("tr[data-id]")].map((tr) => {
      const td = tr.children;
      return {
        name: t(td[0].children[0]),
        detail: t(td[0].children[1]),
        soll: t(td[1]),
        value: td[2].querySelector("input").value,
        status: t(td[3]),
      };
    }),
    windowed: !!card.querySelector("tr[aria-hidden=true]"),
  }));
  return { view: "count", started, progress, finishDisabled: !!finish?.disabled, sections };
}

// Runs in the page.
function readSettings() {
  const t = (el) => (el ? el.textContent.replace(/[ \t\n\r]+/g, " ").trim() : null);
  const main = document.querySelector("main");
  if (t(main?.querySelector("h1")) !== "Einstellungen") return { view: "loading" };
  const card = [...main.querySelectorAll("section")].find((s) => t(s.querySelector("h2")) === "Sektionen verwalten");
  if (!card) return { view: "loading" };
  const items = [...card.querySelectorAll("ul > li")];
  const sections = items
    .filter((li) => li.querySelector("button"))
    .map((li) => [t(li.querySelector("span.flex-1")), t(li.querySelector("span.text-xs"))]);
  return { sections };
}

// Runs in the page.
function readJournal() {
  const t = (el) => (el ? el.textContent.replace(/[ \t\n\r]+/g, " ").trim() : null);
  const main = document.querySelector("main");
  if (t(main?.querySelector("h1")) !== "Bewegungen") return { view: "loading" };
  const footer = [...main.querySelectorAll("p")].map(t).find((s) => / Bewegung\(en\) · es werden die letzten 300 angezeigt$/.test(s));
  const body = main.querySelector("tbody");
  if (!footer || !body) return { view: "loading" };
  const emptyCell = body.querySelector("td[colspan]");
  const rows = [...body.querySelectorAll("tr")]
    .filter((tr) => !tr.querySelector("td[colspan]"))
    .map((tr) => {
      const td = tr.children;
      return {
        time: t(td[0]),
        label: t(td[1]),
        up: !!td[1].querySelector("svg.lucide-arrow-up-right"),
        typ: t(td[2]),
        notiz: t(td[3]),
        von: t(td[4]),
        menge: t(td[5]),
        bestand: t(td[6]),
        storno: !!td[7]?.querySelector('button[title="Buchung stornieren (Gegenbuchung erstellen)"]'),
      };
    });
  return {
    view: "journal",
    typ: main.querySelector("select")?.value ?? null,
    suche: main.querySelector('input[placeholder="Artikel oder Notiz suchen …"]')?.value ?? null,
    rows,
    empty: emptyCell ? t(emptyCell) : null,
    footer,
  };
}

export const READERS = {
  bewegungen: readJournal,
  dashboard: readDashboard,
  artikel: readArticles,
  einkauf: readPurchasing,
  inventur: readStocktake,
  einstellungen: readSettings,
};
