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
  ])("$case", async ({ steps, calls }) => {
    const onAllClosed = vi.fn();
    const { rerender } = render(<Page open={[]} onAllClosed={onAllClosed} />);
    const seen: number[] = [];
    for (const open of steps) {
      rerender(<Page open={open} onAllClosed={onAllClosed} />);
      // Never during the render that closed the dialog: only once it is done.
      await act(async () => {});
      act(() => vi.runAllTimers());
      seen.push(onAllClosed.mock.calls.length);
    }
    expect(seen).toEqual(calls);
  });

  it("calls right after the closing render, its follow-up after the closing event, and nothing when a dialog opened meanwhile", async () => {
    const after = vi.fn();
    const onAllClosed = vi.fn(() => after);
    const { rerender } = render(<Page open={["Buchung"]} onAllClosed={onAllClosed} />);
    rerender(<Page open={[]} onAllClosed={onAllClosed} />);
    expect(onAllClosed).not.toHaveBeenCalled();
    rerender(<Page open={["Buchung"]} onAllClosed={onAllClosed} />);
    await act(async () => {});
    act(() => vi.runAllTimers());
    expect(onAllClosed).not.toHaveBeenCalled();

    rerender(<Page open={[]} onAllClosed={onAllClosed} />);
    await act(async () => {});
    expect([onAllClosed.mock.calls.length, after.mock.calls]).toEqual([1, []]);
    act(() => vi.runAllTimers());
    expect(after.mock.calls).toEqual([[true]]);

    // A dialog that opens before the closing event is over: the follow-up hears it.
    rerender(<Page open={["Buchung"]} onAllClosed={onAllClosed} />);
    rerender(<Page open={[]} onAllClosed={onAllClosed} />);
    await act(async () => {});
    rerender(<Page open={["Buchung"]} onAllClosed={onAllClosed} />);
    act(() => vi.runAllTimers());
    expect(after.mock.calls).toEqual([[true], [false]]);
  });

  it("calls nothing once the page itself is gone", async () => {
    const onAllClosed = vi.fn();
    const { unmount } = render(<Page open={["Buchung"]} onAllClosed={onAllClosed} />);
    unmount();
    await act(async () => {});
    act(() => vi.runAllTimers());
    expect(onAllClosed).not.toHaveBeenCalled();
  });

  it("leaves a dialog without a watcher above it alone", () => {
    expect(() => render(<Modal titel="Allein" onClose={() => {}} />).unmount()).not.toThrow();
  });
});
