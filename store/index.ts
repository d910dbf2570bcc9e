// The inventory store's public surface.

export * from "./records";
export * from "./vocabulary";
export * from "./db";
export * from "./meta";
export * from "./queries";
export * from "./booking";
export * from "./demo";
export * from "./reorder";
export * from "./stocktake";
