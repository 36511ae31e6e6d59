<?php

declare(strict_types=1);

namespace Shop\Catalog;

use Shop\Support\Money;

interface Sellable
{
    public function getName(): string;

    public function getPrice(): Money;
}
