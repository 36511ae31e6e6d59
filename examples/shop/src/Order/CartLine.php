<?php

declare(strict_types=1);

namespace Shop\Order;

use Shop\Catalog\Sellable;

class CartLine
{
    public function __construct(
        public readonly Sellable $item,
        public int $quantity
    ) {
    }
}
