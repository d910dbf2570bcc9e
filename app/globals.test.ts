import fs from "node:fs";
import path from "node:path";
import postcss, { type AtRule, type ChildNode, type Rule } from "postcss";
import tailwind from "@tailwindcss/postcss";
import { beforeAll, describe, expect, it } from "vitest";

const TOKENS = ["bg0", "bg1", "bg2", "line", "ink", "mut", "acc", "acc-hover", "ok", "bad", "warn"];
const COMPONENTS = ["card", "btn", "btn-acc", "btn-danger", "btn-icon", "input", "label", "chip", "chip-on", "th", "td"];

let root: postcss.Root;

type AnyNode = { parent?: AnyNode; type: string };

/** At-rules around a node, innermost first. */
function enclosing(node: ChildNode): string[] {
  const out: string[] = [];
  for (let p = (node as AnyNode).parent; p && p.type !== "root"; p = p.parent) {
    if (p.type === "atrule") out.push(`@${(p as unknown as AtRule).name} ${(p as unknown as AtRule).params}`);
  }
  return out;
}

function rules(selector: string): Rule[] {
  const found: Rule[] = [];
  root.walkRules((r) => {
    if (r.selector === selector) found.push(r);
  });
  return found;
}

beforeAll(async () => {
  const from = path.resolve("app/globals.css");
  const result = await postcss([tailwind()]).process(fs.readFileSync(from, "utf8"), { from });
  root = result.root;
}, 30_000);

describe("style sheet", () => {
  it("puts the light tokens and colour schemes outside every layer", () => {
    const [light] = rules('html[data-theme="light"]');
    expect(enclosing(light)).toEqual([]);
    const props = Object.fromEntries(light.nodes.flatMap((d) => (d.type === "decl" ? [[d.prop, d.value]] : [])));
    expect(Object.keys(props).sort()).toEqual([...TOKENS.map((t) => `--color-${t}`), "color-scheme"].sort());
    expect(props["color-scheme"]).toBe("light");
    expect(props["--color-warn"]).toBe(props["--color-acc-hover"]);
    const dark = rules("html").filter((r) => enclosing(r).length === 0);
    expect(dark.map((r) => r.toString().replace(/\s+/g, ""))).toContain("html{color-scheme:dark;}");
  });

  it("draws text without standard ligatures from the root down", () => {
    // A common sans draws "Nr." as "№" through its standard ligature.
    const set: [string, string][] = [];
    root.walkDecls("font-variant-ligatures", (d) => {
      set.push([(d.parent as Rule).selector, d.value]);
    });
    expect(set).toEqual([["html", "no-common-ligatures"]]);
  });

  it("defines the dark tokens in the theme layer, whether or not markup uses them", () => {
    const dark = new Map<string, string>();
    root.walkDecls(/^--color-/, (d) => {
      if (enclosing(d.parent as ChildNode).includes("@layer theme")) dark.set(d.prop, d.value);
    });
    expect(TOKENS.map((t) => dark.get(`--color-${t}`))).toEqual([
      "#0a0e14", "#0f141c", "#161d28", "#1f2937", "#e8edf3", "#8b9aab", "#ffb224", "#ffc24d", "#4ade80", "#f87171", "#fbbf24",
    ]);
  });

  it("defines the component classes in the components layer, in order", () => {
    const order: string[] = [];
    root.walkRules((r) => {
      const m = /^\.([a-z-]+)$/.exec(r.selector);
      if (m && COMPONENTS.includes(m[1]) && enclosing(r).includes("@layer components") && !order.includes(m[1])) order.push(m[1]);
    });
    expect(order).toEqual(COMPONENTS);
  });

  it("applies hover rules only on devices that can hover", () => {
    const hovers: Rule[] = [];
    root.walkRules((r) => {
      if (/^\.(btn|btn-acc|btn-danger|btn-icon|chip):hover$/.test(r.selector)) hovers.push(r);
    });
    expect(hovers.length).toBeGreaterThanOrEqual(5);
    for (const r of hovers) expect(enclosing(r)).toContain("@media (hover: hover)");
  });

  it.each([
    [".btn:hover", "border-color", "#8b9aab99"],
    [".btn-danger", "border-color", "#f8717166"],
    [".btn-danger:hover", "background-color", "#f871711a"],
    [".input::placeholder", "color", "#8b9aab80"],
    [".input:focus", "border-color", "#ffb22499"],
    [".input:focus", "box-shadow", "0 0 0 1px #ffb22466"],
    [".chip-on", "border-color", "#ffb22499"],
    [".chip-on", "background-color", "#ffb2241a"],
    [".td", "border-top", "1px solid #1f293799"],
  ])("%s %s falls back to %s without color-mix", (selector, prop, fallback) => {
    // Nested or flattened, a declaration belongs to its nearest rule.
    const decls: { value: string; guarded: boolean }[] = [];
    root.walkDecls(new RegExp(`^${prop}`), (d) => {
      let p = (d as AnyNode).parent;
      while (p && p.type !== "rule") p = p.parent;
      if ((p as unknown as Rule | undefined)?.selector !== selector) return;
      decls.push({ value: d.value, guarded: [...enclosing(d), ...enclosing(p as unknown as Rule)].some((a) => a.startsWith("@supports")) });
    });
    expect(decls.filter((d) => !d.guarded).map((d) => d.value)).toContain(fallback);
    expect(decls.some((d) => d.guarded && d.value.includes("color-mix(in oklab"))).toBe(true);
  });

  it("draws selects like the other fields: no native box, an arrow in token colours only", () => {
    const [select] = rules("select.input");
    expect(enclosing(select)).toContain("@layer components");
    const decls = Object.fromEntries(select.nodes.flatMap((d) => (d.type === "decl" ? [[d.prop, d.value]] : [])));
    expect(decls.appearance).toBe("none");
    const image = decls["background-image"] ?? "";
    expect(image).toMatch(/gradient/);
    // Every colour of the arrow is a token or transparent, so both themes recolour it.
    const colours = image.replace(/var\(--color-[a-z0-9-]+\)/g, "TOKEN").match(/#[0-9a-f]{3,8}\b|rgba?\(|hsla?\(|oklch\(|\b(?:white|black|gr[ae]y)\b/gi);
    expect(colours).toBeNull();
    expect(image).toContain("var(--color-mut)");
  });
});
