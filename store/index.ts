// The inventory store's public surface: records, vocabulary, named reads and
// the operations that write. The database handle and its test reset stay
// inside the store (tests import them from "@/store/db").

export * from "./records";
export * from "./vocabulary";
export * from "./meta";
export * from "./queries";
export * from "./liveList";
export * from "./todayCount";
export * from "./latestMovements";
export * from "./booking";
export * from "./demo";
export * from "./reorder";
export * from "./liveReorder";
export * from "./stocktake";
export * from "./reports";
export * from "./transfer";
export * from "./journal";
export * from "./sections";
