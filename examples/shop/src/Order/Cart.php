<?php

declare(strict_types=1);

namespace Shop\Order;

use Shop\Catalog\Sellable;
use Shop\Support\Money;

class Cart implements \Countable
{
    /** @var array<int, CartLine> */
    private array $lines = [];

    public function add(Sellable $item, int $quantity = 1): void
    {
        foreach ($this->lines as $line) {
            if ($line->item->getName() === $item->getName()) {
                $line->quantity += $quantity;
                return;
            }
        }
        $this->lines[] = new CartLine($item, $quantity);
    }

    public function total(): Money
    {
        $total = new Money(0, 'EUR');
        foreach ($this->lines as $line) {
            $total = $total->add($line->item->getPrice()->multiply($line->quantity));
        }
        return $total;
    }

    public function count(): int
    {
        return count($this->lines);
    }

    /**
     * @return CartLine[]
     */
    public function sortedLines(): array
    {
        $lines = $this->lines;
        usort($lines, function (CartLine $a, CartLine $b): int {
            return strcmp($a->item->getName(), $b->item->getName());
        });
        return $lines;
    }
}
