import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DialogWatch, useAllDialogsClosed } from "./dialogWatch";
import { Modal } from "./Modal";

function Page({ open, onAllClosed }: { open: string[]; onAllClosed: () => void }) {
  const watch = useAllDialogsClosed(onAllClosed);
  return (
    <DialogWatch.Provider value={watch}>
      <p>Liste</p>
      {open.map((t) => (
        <Modal key={t} titel={t} onClose={() => {}} />
      ))}
    </DialogWatch.Provider>
  );
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("useAllDialogsClosed", () => {
  it.each([
    { case: "the one dialog closes", steps: [["Buchung"], []], calls: [0, 1] },
    { case: "a dialog hands over to another in the same render", steps: [["Detail"], ["Buchung"], []], calls: [0, 0, 1] },
    { case: "one of two open dialogs closes", steps: [["Scanner", "Buchung"], ["Buchung"], []], calls: [0, 0, 1] },
    { case: "dialogs open and close one after the other", steps: [["Formular"], [], ["Buchung"], []], calls: [0, 1, 1, 2] },
  ])("$case", ({ steps, calls }) => {
    const onAllClosed = vi.fn();
    const { rerender } = render(<Page open={[]} onAllClosed={onAllClosed} />);
    const seen: number[] = [];
    for (const open of steps) {
      rerender(<Page open={open} onAllClosed={onAllClosed} />);
      // Never during the render that closed the dialog: only after its event is done.
      act(() => vi.runAllTimers());
      seen.push(onAllClosed.mock.calls.length);
    }
    expect(seen).toEqual(calls);
  });

  it("waits for the closing event to end, and does nothing when a dialog opened meanwhile", () => {
    const onAllClosed = vi.fn();
    const { rerender } = render(<Page open={["Buchung"]} onAllClosed={onAllClosed} />);
    rerender(<Page open={[]} onAllClosed={onAllClosed} />);
    expect(onAllClosed).not.toHaveBeenCalled();
    rerender(<Page open={["Buchung"]} onAllClosed={onAllClosed} />);
    act(() => vi.runAllTimers());
    expect(onAllClosed).not.toHaveBeenCalled();
  });

  it("calls nothing once the page itself is gone", () => {
    const onAllClosed = vi.fn();
    const { unmount } = render(<Page open={["Buchung"]} onAllClosed={onAllClosed} />);
    unmount();
    act(() => vi.runAllTimers());
    expect(onAllClosed).not.toHaveBeenCalled();
  });

  it("leaves a dialog without a watcher above it alone", () => {
    expect(() => render(<Modal titel="Allein" onClose={() => {}} />).unmount()).not.toThrow();
  });
});
